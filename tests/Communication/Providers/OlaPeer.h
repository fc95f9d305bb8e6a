#pragma once

// A real peer for the provider tests: the Open Lighting Architecture daemon, olad, in a network namespace of the
// test's own. Nothing may leave the machine, so SetUp moves the test's thread into a new namespace: loopback with
// multicast for Art-Net, and a veth pair whose ends both stay inside for E1.31 (which does not use loopback).
// Threads started after that (the providers' event managers, olad and the OLA tools) live in the namespace too.
// It needs root (for the namespace) and the OLA programs; without either the test is skipped with the reason.

#include "Communication/Providers/ArtNetProvider.h"
#include "Communication/Providers/SacnProvider.h"

#include "ProviderFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ProviderTests
{

using Communication::Providers::ArtNetProvider;
using Communication::Providers::SacnProvider;

inline constexpr uid_t Nobody = 65534;
inline constexpr const char* VethAddress = "198.51.100.1";

inline bool OnPath(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Starts a program with its output in the file; the process id, or -1.
inline pid_t Start(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process until the deadline; its exit status, or -1 when it had to be killed.
inline int Finish(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    while (true)
    {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        // A child's end has no descriptor to wait on here; look again shortly.
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OlaPeer : public ManagerFixture
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make a private network namespace";
        for (const char* tool : {"olad", "ola_dev_info", "ola_patch", "ola_set_dmx", "ip", "setpriv"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (Debian packages ola, iproute2, util-linux)";
        // From here on this thread, and every thread and process it starts, is in the new namespace.
        ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "unshare(CLONE_NEWNET) failed";
        work = folder.Path() + "/ola";
        ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
        for (const char* command : {"ip link set lo up multicast on", "ip link add sd0 type veth peer name sd1",
                                    "ip addr add 198.51.100.1/24 dev sd0", "ip link set sd0 up multicast on",
                                    "ip link set sd1 up multicast on", "ip route add 224.0.0.0/4 dev sd0"})
            ASSERT_EQ(Run(Split(command)), 0) << command << ": " << ReadFile(work + "/command.log");
        WriteConfiguration();

        ManagerFixture::SetUp();
        artNet = std::make_unique<ArtNetProvider>(*manager);
        sacn = std::make_unique<SacnProvider>(*manager);
        sacn->GetFirstUniverseSetting().SetValue(1, true);
        sacn->GetLastUniverseSetting().SetValue(2, true);
        ASSERT_TRUE(sacn->Initialize());
        ASSERT_EQ(sacn->GetFailedJoinCount(), 0u);

        olad = Start(
            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "olad", "-c", work, "--no-http", "-l", "3"},
            work + "/olad.log");
        ASSERT_GT(olad, 0) << "olad could not be started";
    }

    void TearDown() override
    {
        if (olad > 0)
        {
            ::kill(olad, SIGTERM);
            Finish(olad, std::chrono::steady_clock::now() + std::chrono::seconds(3));
        }
        if (HasFailure() && !work.empty())
            std::cerr << "olad log:\n" << ReadFile(work + "/olad.log") << "\n";
        if (sacn)
            sacn->Cleanup();
        if (artNet)
            artNet->Cleanup();
        ManagerFixture::TearDown();
    }

    static std::vector<std::string> Split(const std::string& text)
    {
        std::stringstream in(text);
        std::vector<std::string> words;
        std::string word;
        while (in >> word)
            words.push_back(word);
        return words;
    }

    int Run(const std::vector<std::string>& arguments, int limitMs = 5000)
    {
        const pid_t pid = Start(arguments, work + "/command.log");
        if (pid < 0)
            return -1;
        return Finish(pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs));
    }

    // Art-Net on loopback, always broadcast; E1.31 on the veth address; every other plugin off.
    void WriteConfiguration()
    {
        for (const char* plugin :
             {"dummy", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx", "openpixelcontrol", "osc",
              "pathport", "renard", "sandnet", "shownet", "spi", "stageprofi", "uartdmx", "usbdmx", "usbserial"})
            std::ofstream(work + "/ola-" + plugin + ".conf") << "enabled = false\n";
        std::ofstream(work + "/ola-artnet.conf") << "enabled = true\nip = 127.0.0.1\nalways_broadcast = true\n"
                                                    "use_loopback = true\nnet = 0\nsubnet = 0\noutput_ports = 4\n";
        std::ofstream(work + "/ola-e131.conf") << "enabled = true\nip = " << VethAddress << "\n";
        // olad runs as nobody and saves its settings back into the folder.
        ASSERT_EQ(::chown(work.c_str(), Nobody, Nobody), 0);
        for (const char* plugin :
             {"artnet",  "e131",    "dummy",   "espnet",           "ftdidmx", "gpio",     "karate",
              "kinet",   "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",
              "sandnet", "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial"})
            ASSERT_EQ(::chown((work + "/ola-" + plugin + ".conf").c_str(), Nobody, Nobody), 0) << plugin;
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    }

    // The number N of the line "Device N: {name} ..." of ola_dev_info; 0 when there is none.
    static int DeviceNumber(const std::string& list, const std::string& name)
    {
        std::stringstream lines(list);
        std::string line;
        while (std::getline(lines, line))
        {
            const auto colon = line.find(": " + name);
            if (line.rfind("Device ", 0) == 0 && colon != std::string::npos)
                return std::atoi(line.substr(7, colon - 7).c_str());
        }
        return 0;
    }

    // The device numbers of the two plugins once olad lists both; false when it does not within the limit.
    bool FindDevices(int& artNetDevice, int& e131Device)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Run({"ola_dev_info"}, 2000) == 0)
            {
                const std::string list = ReadFile(work + "/command.log");
                artNetDevice = DeviceNumber(list, "ArtNet");
                e131Device = DeviceNumber(list, "E1.31");
                if (artNetDevice > 0 && e131Device > 0)
                    return true;
            }
            // olad has no readiness signal to wait on; ask again shortly.
            ::usleep(50000);
        }
        return false;
    }

    // For the tests that take levels from olad through the Art-Net provider: olad's Art-Net port patched to
    // universe 1, the provider bound after olad, and a first frame of one level 0 sent; the provider's universe 1
    // once that frame has made it, else null with the failure reported.
    Communication::Base::Universe* OpenArtNetUniverse()
    {
        int artNetDevice = 0;
        int e131Device = 0;
        if (!FindDevices(artNetDevice, e131Device))
        {
            ADD_FAILURE() << "olad did not list its Art-Net device";
            return nullptr;
        }
        if (!artNet->Initialize() ||
            Run({"ola_patch", "-d", std::to_string(artNetDevice), "-p", "0", "-u", "1"}) != 0 ||
            Run({"ola_set_dmx", "-u", "1", "-d", "0"}) != 0)
        {
            ADD_FAILURE() << "the Art-Net provider or olad's port could not be set up: "
                          << ReadFile(work + "/command.log");
            return nullptr;
        }
        if (!waiting.WaitFor([&] { return artNet->FindUniverse(1) != nullptr; }, std::chrono::seconds(5)))
        {
            ADD_FAILURE() << "no Art-Net universe 1 after " << artNet->GetFrameCount() << " frames";
            return nullptr;
        }
        return artNet->FindUniverse(1);
    }

    std::string work;
    LevelRecorder artNetLevels{waiting};
    LevelRecorder sacnLevels{waiting};
    std::unique_ptr<ArtNetProvider> artNet;
    std::unique_ptr<SacnProvider> sacn;
    pid_t olad = -1;
};

} // namespace ProviderTests
