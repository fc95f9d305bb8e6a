#include "Platform/Settings/SettingsStore.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace Platform::Settings;

// Points the user's hive at a fresh folder for the test.
class SettingsStore : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    }

    bool Write(const std::string& key, const std::string& name, const std::string& bytes,
               ValueKind kind = ValueKind::Binary)
    {
        return WriteValue(Hive::CurrentUser, key, name, kind, bytes.data(), bytes.size());
    }

    std::string Read(const std::string& key, const std::string& name)
    {
        Value value;
        if (!ReadValue(Hive::CurrentUser, key, name, value))
            return "<missing>";
        return std::string(value.data.begin(), value.data.end());
    }

    static bool Exists(const std::string& path)
    {
        struct stat info
        {
        };
        return stat(path.c_str(), &info) == 0;
    }

    // Files beside the key file whose names start with its name and ".tmp": what writes left behind.
    static int Temporaries(const std::string& key)
    {
        const std::filesystem::path file = GetKeyFilePath(Hive::CurrentUser, key);
        const std::string prefix = file.filename().string() + ".tmp";
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    TestSupport::TemporaryFolder folder;
};

TEST_F(SettingsStore, ValuesRoundTripWithTheirKinds)
{
    const std::string key = "Software\\Maker\\Product 2026\\Configuration";
    const std::string text("A\0b\0\0\0", 6);
    ASSERT_TRUE(Write(key, "Name", text, ValueKind::String));
    ASSERT_TRUE(Write(key, "Size", std::string("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(Write(key, "Empty", ""));
    ASSERT_TRUE(Write(key, "Size", std::string("\x05\x06\x07\x08", 4))); // replaces, keeps the others

    Value value;
    ASSERT_TRUE(ReadValue(Hive::CurrentUser, key, "Name", value));
    EXPECT_EQ(value.kind, ValueKind::String);
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), text);
    ASSERT_TRUE(ReadValue(Hive::CurrentUser, key, "Size", value));
    EXPECT_EQ(value.kind, ValueKind::Binary);
    EXPECT_EQ(Read(key, "Size"), std::string("\x05\x06\x07\x08", 4));
    EXPECT_EQ(Read(key, "Empty"), "");
    EXPECT_EQ(Read(key, "name"), "<missing>"); // names are exact
    EXPECT_EQ(Read(key, "Other"), "<missing>");

    EXPECT_EQ(GetKeyFilePath(Hive::CurrentUser, key), folder.Path() + "/Software/Maker/Product 2026/Configuration.key");
}

TEST_F(SettingsStore, ReadingNeverCreatesAndWritingCreatesTheWholePath)
{
    const std::string key = "Software\\Maker\\Product\\Provider Art-Net";
    EXPECT_EQ(Read(key, "Universe"), "<missing>");
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, key));
    EXPECT_FALSE(Exists(folder / "Software"));

    ASSERT_TRUE(Write(key, "Universe", "1234"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, key));
    EXPECT_TRUE(Exists(folder / "Software/Maker/Product"));
    // A key and its subkey live side by side.
    ASSERT_TRUE(Write("Software\\Maker\\Product", "Top", "x"));
    EXPECT_EQ(Read("Software\\Maker\\Product", "Top"), "x");
    EXPECT_EQ(Read(key, "Universe"), "1234");
}

TEST_F(SettingsStore, DeletingKeepsTheOtherValuesAndCreatesNothing)
{
    const std::string key = "Software\\Maker\\Product\\Configuration";
    // Nothing to delete: no key, no folder made for it.
    EXPECT_TRUE(DeleteValue(Hive::CurrentUser, key, "Language"));
    EXPECT_FALSE(Exists(folder / "Software"));

    ASSERT_TRUE(Write(key, "Language", "de"));
    ASSERT_TRUE(Write(key, "Measurements", "\x02"));
    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, key, "Language"));
    EXPECT_EQ(Read(key, "Language"), "<missing>");
    EXPECT_EQ(Read(key, "Measurements"), "\x02");
    // A value that is gone already, and a name that differs only in case, change nothing.
    EXPECT_TRUE(DeleteValue(Hive::CurrentUser, key, "Language"));
    EXPECT_TRUE(DeleteValue(Hive::CurrentUser, key, "measurements"));
    EXPECT_EQ(Read(key, "Measurements"), "\x02");
    // A key path that the store refuses cannot be deleted from.
    EXPECT_FALSE(DeleteValue(Hive::CurrentUser, "Software\\\\Double", "Language"));
}

TEST_F(SettingsStore, KeyPathsCannotLeaveTheHive)
{
    struct Case
    {
        const char* key;
        const char* file; // relative to the hive, or "" when the path is refused
    } cases[] = {
        {"Software\\..\\..\\escape", "Software/%2E./%2E./escape.key"},
        {"Software\\a/b", "Software/a%2Fb.key"},
        {"Software\\100%", "Software/100%25.key"},
        {"Software\\.hidden", "Software/%2Ehidden.key"},
        {"Software\\\\Double", ""},
        {"Software\\Trailing\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        const std::string expected = c.file[0] == '\0' ? "" : folder.Path() + "/" + c.file;
        EXPECT_EQ(GetKeyFilePath(Hive::CurrentUser, c.key), expected) << c.key;
        EXPECT_EQ(Write(c.key, "V", "1"), c.file[0] != '\0') << c.key;
        if (c.file[0] != '\0')
        {
            EXPECT_TRUE(Exists(expected)) << c.key;
            EXPECT_EQ(Read(c.key, "V"), "1") << c.key;
        }
    }
}

TEST_F(SettingsStore, DamagedFilesReadAsMissingValues)
{
    const std::string key = "Software\\Maker\\Product";
    ASSERT_TRUE(Write(key, "A", "1234"));
    ASSERT_TRUE(Write(key, "B", "abcdefgh"));
    const std::string path = GetKeyFilePath(Hive::CurrentUser, key);
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 20u);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::string huge = good;
    huge[12] = '\xFF'; // first name length far past the end (checksum also fails)
    const std::string damages[] = {good.substr(0, good.size() - 1),      good.substr(0, 10), flipped, huge,
                                   std::string("not a key file at all"), std::string()};
    for (const std::string& damaged : damages)
    {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        EXPECT_EQ(Read(key, "A"), "<missing>") << damaged.size();
        EXPECT_EQ(Read(key, "B"), "<missing>") << damaged.size();
    }
    // Writing over a damaged key starts it afresh.
    ASSERT_TRUE(Write(key, "C", "z"));
    EXPECT_EQ(Read(key, "C"), "z");
}

TEST(SettingsStoreFile, DecodeChecksEveryCountAgainstTheBytes)
{
    std::vector<std::pair<std::string, Value>> values{{"One", {ValueKind::Binary, {1, 2, 3, 4}}},
                                                      {"Two", {ValueKind::String, {'x', 0, 0, 0}}}};
    std::vector<std::uint8_t> bytes = EncodeKeyFile(values);
    std::vector<std::pair<std::string, Value>> decoded;
    ASSERT_TRUE(DecodeKeyFile(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].first, "Two");
    EXPECT_EQ(decoded[1].second.kind, ValueKind::String);
    EXPECT_EQ(decoded[0].second.data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Every shorter prefix is refused.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeKeyFile(bytes.data(), size, decoded)) << size;
}

void KillSelf()
{
    raise(SIGKILL);
}

TEST_F(SettingsStore, AWriterKilledBeforeTheReplaceLeavesTheOldValue)
{
    const std::string key = "Software\\Maker\\Product";
    ASSERT_TRUE(Write(key, "Value", "old!"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SetBeforeReplaceHook(&KillSelf);
        Write(key, "Value", "new!");
        _exit(0); // not reached: the hook kills the writer
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The complete new file was on disk, but the key still reads the old value.
    EXPECT_EQ(Temporaries(key), 1);
    EXPECT_EQ(Read(key, "Value"), "old!");
    // The lock died with the writer; the next write goes through and removes the leftover.
    ASSERT_TRUE(Write(key, "Value", "next"));
    EXPECT_EQ(Read(key, "Value"), "next");
    EXPECT_EQ(Temporaries(key), 0);
}

TEST_F(SettingsStore, AWriteThatWouldMakeTheKeyUnreadableIsRefused)
{
    // Two values of 10 MiB: together past the 16 MiB a key file may have, so the second write would make the
    // key unreadable and, with it, the first value lost. It is refused and the key stays as it was.
    const std::string key = "Software\\Maker\\Product\\Large";
    const std::string first(10u << 20, 'a');
    ASSERT_TRUE(Write(key, "First", first));
    EXPECT_FALSE(Write(key, "Second", std::string(10u << 20, 'b')));
    EXPECT_EQ(Read(key, "First"), first);
    EXPECT_EQ(Read(key, "Second"), "<missing>");
    EXPECT_EQ(Temporaries(key), 0);
    // Smaller values still go in beside it.
    ASSERT_TRUE(Write(key, "Small", "s"));
    EXPECT_EQ(Read(key, "First"), first);
    EXPECT_EQ(Read(key, "Small"), "s");
}

TEST_F(SettingsStore, AKeyThatCannotBeReadIsNeverWrittenBack)
{
    // A key file past the read limit (written by something else): its values cannot be read, and a write must
    // not replace it with a file holding only the new value.
    const std::string key = "Software\\Maker\\Product";
    ASSERT_TRUE(Write(key, "Seed", "x"));
    const std::string path = GetKeyFilePath(Hive::CurrentUser, key);
    Value large;
    large.data.assign((16u << 20) + 1, 0x5A);
    const std::vector<std::uint8_t> bytes = EncodeKeyFile({{"Kept", large}, {"Other", {ValueKind::Binary, {1}}}});
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(Read(key, "Other"), "<missing>");
    EXPECT_FALSE(Write(key, "New", "n"));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(after == bytes);
}

// Whatever stands where a key file belongs, reading and writing the key return at once: a pipe would hold an
// open for reading until a writer came. The key reads as one whose values are unknown (nothing written over
// it), and the reader is told why.
TEST_F(SettingsStore, APipeAFolderOrALinkAtTheKeyFileIsRefusedWithoutWaiting)
{
    struct Row
    {
        const char* what;
        const char* key;
        bool (*plant)(const std::string& path, const std::string& beside);
        const char* why;
    };
    const Row rows[] = {
        {"a pipe", "Software\\Maker\\Pipe", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0; },
         "not a regular file"},
        {"a folder", "Software\\Maker\\Folder", [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0; },
         "a folder"},
        {"a link to a good key file", "Software\\Maker\\Link",
         [](const std::string& path, const std::string& beside) {
             const std::vector<std::uint8_t> bytes = EncodeKeyFile({{"Name", {ValueKind::Binary, {'v'}}}});
             std::ofstream(beside, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
             return symlink(beside.c_str(), path.c_str()) == 0;
         },
         "a link"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string key = row.key;
        ASSERT_TRUE(Write(key, "Seed", "x"));
        const std::string path = GetKeyFilePath(Hive::CurrentUser, key);
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_TRUE(row.plant(path, path + ".target"));
        // A read that blocked would never come back: the test runs it on a thread and waits a bounded while.
        std::atomic<bool> done{false};
        std::string refused;
        bool read = true;
        std::thread reader([&] {
            Value value;
            read = ReadValue(Hive::CurrentUser, key, "Name", value, &refused);
            done = true;
        });
        for (int wait = 0; wait < 1000 && !done; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done)
        {
            // Unblock a reader stuck in the pipe's open before failing, so that the thread can be joined.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            reader.join();
            if (writer >= 0)
                close(writer);
            FAIL() << "the read waited on " << row.what;
        }
        reader.join();
        EXPECT_FALSE(read);
        EXPECT_NE(refused.find(row.why), std::string::npos) << refused;
        EXPECT_EQ(Read(key, "Seed"), "<missing>");
        // Nothing is written over it either, and the write does not wait.
        EXPECT_FALSE(Write(key, "New", "n"));
        struct stat info
        {
        };
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
}

// Writing a value that the key holds already, as it is, leaves the file as it was: the settings a start stores
// again do not touch the disk. A changed value, or one of another kind, is written.
TEST_F(SettingsStore, AnUnchangedValueIsNotWrittenAgain)
{
    const std::string key = "Software\\Maker\\Product\\Configuration";
    ASSERT_TRUE(Write(key, "Language", "en"));
    ASSERT_TRUE(Write(key, "Other", "1"));
    const std::string path = GetKeyFilePath(Hive::CurrentUser, key);
    struct stat before
    {
    };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(Write(key, "Language", "en"));
    EXPECT_TRUE(Write(key, "Other", "1"));
    struct stat same
    {
    };
    ASSERT_EQ(stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(Temporaries(key), 0);

    EXPECT_TRUE(Write(key, "Language", "en", ValueKind::String));
    struct stat changed
    {
    };
    ASSERT_EQ(stat(path.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_TRUE(Write(key, "Language", "de", ValueKind::String));
    EXPECT_EQ(Read(key, "Language"), "de");
    EXPECT_EQ(Read(key, "Other"), "1");
}

std::string PlantedNames(const std::string& keyFile, int attempt)
{
    return keyFile + (attempt == 0 ? ".planted" : ".second");
}

TEST_F(SettingsStore, ALinkPlantedAtTheTemporaryNameIsNotFollowed)
{
    // A link where the write makes its temporary file must neither receive the key's bytes nor become the key:
    // at the fixed name older writes used, and at the very name the write tries first (it then takes another).
    struct Row
    {
        const char* where;
        const char* suffix;
        bool chosenName;
    };
    const Row rows[] = {{"the fixed name", ".tmp", false}, {"the name the write picks", ".planted", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.where);
        const std::string key = std::string("Software\\Maker\\") + row.where;
        ASSERT_TRUE(Write(key, "Value", "old!"));
        const std::string file = GetKeyFilePath(Hive::CurrentUser, key);
        const std::string target = folder / (std::string("target of ") + row.where);
        {
            std::ofstream out(target);
            out << "precious";
        }
        ASSERT_EQ(symlink(target.c_str(), (file + row.suffix).c_str()), 0);
        if (row.chosenName)
            SetTemporaryNameHook(&PlantedNames);
        const bool written = Write(key, "Value", "new!");
        SetTemporaryNameHook(nullptr);
        EXPECT_TRUE(written);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
        struct stat info
        {
        };
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        ASSERT_EQ(lstat((file + row.suffix).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(Read(key, "Value"), "new!");
    }
}

TEST_F(SettingsStore, ConcurrentWritersToOneKeyLoseNothing)
{
    const std::string key = "Software\\Maker\\Product\\Shared";
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 4; ++thread)
        writers.emplace_back([&, thread] {
            for (int index = 0; index < 10; ++index)
            {
                const std::string name = "V" + std::to_string(thread) + "_" + std::to_string(index);
                Write(key, name, name);
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    // Each write read the key, added its value and replaced the file: without the lock some would be lost.
    for (int thread = 0; thread < 4; ++thread)
        for (int index = 0; index < 10; ++index)
        {
            const std::string name = "V" + std::to_string(thread) + "_" + std::to_string(index);
            EXPECT_EQ(Read(key, name), name);
        }
}

TEST_F(SettingsStore, MachineHiveComesFromTheConfigFolders)
{
    const std::string machine = folder / "machine";
    const std::string dirs = machine + ":/nonexistent";
    setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
    ASSERT_TRUE(WriteValue(Hive::LocalMachine, "Software\\Vendor", "V", ValueKind::Binary, "abcd", 4));
    EXPECT_EQ(GetKeyFilePath(Hive::LocalMachine, "Software\\Vendor"), machine + "/Software/Vendor.key");
    EXPECT_EQ(Read("Software\\Vendor", "V"), "<missing>"); // the user's hive is another place
    Value value;
    EXPECT_TRUE(ReadValue(Hive::LocalMachine, "Software\\Vendor", "V", value));
}

} // namespace
