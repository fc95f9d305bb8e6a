#pragma once

// The program's built-in English language, read from the embedded file table the program is built with (not the
// table a test may have put in its place).

#include "Application/Translator.h"
#include "Core/EmbeddedFiles.h"
#include "Core/IO/MemoryStreamReader.h"

#include <cstdint>
#include <memory>

namespace TestSupport
{

// Null when the file is not in the table or does not read.
inline std::unique_ptr<Application::Translator::Language> ReadBuiltInEnglish()
{
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    const Core::EmbeddedFiles::Record* file = Core::EmbeddedFiles::Find(Application::Translator::BuiltInLanguageFile);
    Core::EmbeddedFiles::SetTable(previous);
    if (file == nullptr)
        return nullptr;
    Core::IO::MemoryStreamReader reader(file->data, static_cast<std::uint32_t>(file->size));
    return std::unique_ptr<Application::Translator::Language>(Application::Translator::Language::Read(reader));
}

} // namespace TestSupport
