#include "Core/Types/Uuid.h"

#include <cstring>
#include <random>

#include "Core/Cryptography/Sha1.h"

namespace Core::Types
{

namespace
{
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
    {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f')
    {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F')
    {
        return c - u'A' + 10;
    }
    return -1;
}
} // namespace

Uuid Uuid::Create()
{
    // The system's random source seeds one generator per thread: asking the source for every identifier costs a
    // system call (or a trapped instruction in a virtual machine) per word, which made building large documents
    // slow, since every node gets an identifier when it is made.
    static thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    Bytes bytes;
    for (std::size_t i = 0; i < bytes.size(); i += 8)
    {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
    return FromBytes(bytes.data());
}

Uuid Uuid::FromBytes(const std::uint8_t* c)
{
    Uuid id;
    id.Data1 = std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | c[3];
    id.Data2 = std::uint16_t(c[4] << 8 | c[5]);
    id.Data3 = std::uint16_t(c[6] << 8 | c[7]);
    std::memcpy(id.Data4, c + 8, 8);
    return id;
}

Uuid::Bytes Uuid::ToBytes() const
{
    Bytes b;
    b[0] = std::uint8_t(Data1 >> 24);
    b[1] = std::uint8_t(Data1 >> 16);
    b[2] = std::uint8_t(Data1 >> 8);
    b[3] = std::uint8_t(Data1);
    b[4] = std::uint8_t(Data2 >> 8);
    b[5] = std::uint8_t(Data2);
    b[6] = std::uint8_t(Data3 >> 8);
    b[7] = std::uint8_t(Data3);
    std::memcpy(b.data() + 8, Data4, 8);
    return b;
}

Uuid Uuid::FromText(const char16_t* text, std::size_t length)
{
    if (text == nullptr || length != 36)
    {
        return Uuid();
    }
    Bytes bytes;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 36;)
    {
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (text[i] != u'-')
            {
                return Uuid();
            }
            ++i;
            continue;
        }
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
        {
            return Uuid();
        }
        bytes[at++] = std::uint8_t(high << 4 | low);
        i += 2;
    }
    return FromBytes(bytes.data());
}

Uuid Uuid::FromString(const String& text)
{
    if (!text.IsNotNull())
    {
        return Uuid();
    }
    return FromText(text.Text(), std::size_t(text.Length()));
}

String Uuid::ToString() const
{
    static const char16_t digits[] = u"0123456789abcdef";
    const Bytes bytes = ToBytes();
    char16_t text[36];
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            text[at++] = u'-';
        }
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 15];
    }
    return String(text, 36);
}

Uuid Uuid::FromName(const Uuid& nameSpace, const void* name, std::size_t length)
{
    Cryptography::Sha1 sha;
    const Bytes space = nameSpace.ToBytes();
    sha.Update(space.data(), space.size());
    sha.Update(name, length);
    Cryptography::Sha1::Digest digest = sha.Finish();
    digest[6] = std::uint8_t((digest[6] & 0x0F) | 0x50);
    digest[8] = std::uint8_t((digest[8] & 0x3F) | 0x80);
    return FromBytes(digest.data());
}

Uuid Uuid::FromName(const Uuid& nameSpace, std::uint32_t number)
{
    const std::uint8_t name[4] = {std::uint8_t(number), std::uint8_t(number >> 8), std::uint8_t(number >> 16),
                                  std::uint8_t(number >> 24)};
    return FromName(nameSpace, name, sizeof(name));
}

bool Uuid::IsNil() const
{
    return *this == Uuid();
}

bool operator==(const Uuid& a, const Uuid& b)
{
    return std::memcmp(&a, &b, sizeof(Uuid)) == 0;
}

int Uuid::Compare(const Uuid& a, const Uuid& b)
{
    const int c = std::memcmp(a.ToBytes().data(), b.ToBytes().data(), 16);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace Core::Types
