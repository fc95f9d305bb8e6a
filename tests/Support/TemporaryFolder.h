#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport
{

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
        {
            base = "/tmp";
        }
        std::string pattern = (base / "showdeck-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            path = pattern;
        }
    }
    ~TemporaryFolder()
    {
        if (!path.empty())
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's path; empty when it could not be made.
    const std::string& Path() const { return path; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

} // namespace TestSupport
