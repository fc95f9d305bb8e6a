#include "Core/Cryptography/Rijndael.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Core::Cryptography::Rijndael;

namespace
{
std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    {
        bytes.push_back(std::uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The key of FIPS-197 appendix C.3 and the key of its appendix A.3.
const std::vector<std::uint8_t> FipsKey = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::vector<std::uint8_t> OtherKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

struct Case
{
    const char* name;
    const std::vector<std::uint8_t>* key;
    const char* cipher;
    int expected;      // result of PadDecrypt
    const char* plain; // hex of the plain bytes when expected >= 0
};

// Ciphertexts made with `openssl enc -aes-256-cbc -iv 0` (with -nopad for the faulty paddings). The first block
// of the first case is the FIPS-197 C.3 ciphertext 8ea2b7ca516745bfeafc49904b496089 of 00112233...eeff.
const Case Cases[] = {
    {"fips-197 c.3 and a pad block", &FipsKey, "8ea2b7ca516745bfeafc49904b49608956423350859cf424d4459534a8f5aaf2", 16,
     "00112233445566778899aabbccddeeff"},
    {"39 bytes of text", &OtherKey,
     "11f87d386debced0fc5ea5f704d7c640d8344df48ed6d9a3e52c7f3c12a19bfacda35b0c0f309ae827c1fea097a3f466", 39,
     "444d5820756e69766572736520313a206368616e6e656c7320312d3531"
     "322061742066756c6c2e"},
    {"48 bytes and a whole pad block", &OtherKey,
     "dfdb5d1a3a5a4edb2ec66c7994da87dd865c0cfd98c63583202cf162caf3e08bb0f07564b61e4ee6930c2456749a0536ffb09fbb7c8"
     "3203857fe9a33dec4cb14",
     48,
     "4142434445464748494a4b4c4d4e4f505152535455565758"
     "595a6162636465666768696a6b6c6d6e6f70717273747576"},
    {"only a pad of 16", &OtherKey, "4c45dfb3b3b484ec35b0512dc8c1c4d6", 0, ""},
    {"pad byte 0", &OtherKey, "579055fc8ec967fbdfa86524539405f6", Rijndael::ErrorBadData, nullptr},
    {"pad byte 17", &OtherKey, "dcb7411d1601d3afb1f9d18efd9c2c37", Rijndael::ErrorBadData, nullptr},
    {"pad bytes 03 02 03", &OtherKey, "8779b8920a35330544147686b663b9cd", Rijndael::ErrorBadData, nullptr},
    {"17 bytes", &OtherKey, "4c45dfb3b3b484ec35b0512dc8c1c4d6aa", Rijndael::ErrorBadData, nullptr},
    {"15 bytes", &OtherKey, "4c45dfb3b3b484ec35b0512dc8c1c4", Rijndael::ErrorBadData, nullptr},
};
} // namespace

TEST(RijndaelTests, DeciphersPaddedMessagesInChainingMode)
{
    for (const Case& c : Cases)
    {
        Rijndael aes;
        ASSERT_EQ(aes.Init(c.key->data()), 0);
        const std::vector<std::uint8_t> input = Hex(c.cipher);
        std::vector<std::uint8_t> output(input.size() + 16, 0xEE);
        const int result = aes.PadDecrypt(input.data(), int(input.size()), output.data());
        EXPECT_EQ(result, c.expected) << c.name;
        if (c.plain != nullptr && result >= 0)
        {
            const std::vector<std::uint8_t> plain = Hex(c.plain);
            ASSERT_EQ(plain.size(), std::size_t(c.expected)) << c.name;
            EXPECT_EQ(std::vector<std::uint8_t>(output.begin(), output.begin() + result), plain) << c.name;
            // Nothing is written past the plain bytes.
            EXPECT_EQ(output[std::size_t(result)], 0xEE) << c.name;
        }
    }
}

TEST(RijndaelTests, EveryCallStartsFromTheZeroVectorAndMayWorkInPlace)
{
    Rijndael aes;
    ASSERT_EQ(aes.Init(OtherKey.data()), 0);
    const std::vector<std::uint8_t> cipher =
        Hex("11f87d386debced0fc5ea5f704d7c640d8344df48ed6d9a3e52c7f3c12a19bfacda35b0c0f309ae827c1fea097a3f466");
    const std::string text = "DMX universe 1: channels 1-512 at full.";
    for (int call = 0; call < 2; ++call)
    {
        std::vector<std::uint8_t> buffer = cipher;
        ASSERT_EQ(aes.PadDecrypt(buffer.data(), int(buffer.size()), buffer.data()), int(text.size()));
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(text.size())), text) << "call " << call;
    }
}

TEST(RijndaelTests, ReportsMisuse)
{
    const std::vector<std::uint8_t> block = Hex("4c45dfb3b3b484ec35b0512dc8c1c4d6");
    std::uint8_t output[16];

    Rijndael fresh;
    EXPECT_EQ(fresh.PadDecrypt(block.data(), 16, output), Rijndael::ErrorNotInitialised);
    EXPECT_EQ(fresh.Init(nullptr), Rijndael::ErrorBadKey);
    EXPECT_EQ(fresh.PadDecrypt(block.data(), 16, output), Rijndael::ErrorNotInitialised);

    Rijndael aes;
    ASSERT_EQ(aes.Init(OtherKey.data()), 0);
    EXPECT_EQ(aes.PadDecrypt(nullptr, 16, output), 0);
    EXPECT_EQ(aes.PadDecrypt(block.data(), 0, output), 0);
    EXPECT_EQ(aes.PadDecrypt(block.data(), -16, output), 0);
}
