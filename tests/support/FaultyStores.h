#pragma once

#include "store/StoreLocation.h"

#include <filesystem>
#include <fstream>
#include <string>

// Database files as the start-up may find them.
namespace vexlor::test {

enum class StoreFault {
    Empty,     // 0 bytes
    Garbage,   // bytes that are no database at all
    Truncated, // a real database with its second half cut off
};

// A database in the program's form whose lists "List 1" ... "List <lists>" fill a few dozen pages; closed,
// so that everything is in the file itself.
inline void WriteSoundStore(const std::filesystem::path& file, int lists = 300) {
    Database db = OpenStore(file);
    auto insert = db.Prepare("INSERT INTO List (Name, TextSMS, Active) VALUES (:prmStr, :prmStr2, 0)");
    for (int i = 1; i <= lists; ++i) {
        insert.BindText("prmStr", "List " + std::to_string(i)).BindText("prmStr2", std::string(200, 'x'));
        insert.Execute();
        insert.Reset();
    }
}

inline void WriteFaultyStore(const std::filesystem::path& file, StoreFault fault) {
    std::filesystem::create_directories(file.parent_path());
    switch (fault) {
    case StoreFault::Empty:
        std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
        break;
    case StoreFault::Garbage: {
        std::string bytes;
        unsigned value = 12345;
        for (int i = 0; i < 8192; ++i) {
            value = value * 1103515245u + 12345u;
            bytes += static_cast<char>(value >> 16);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        break;
    }
    case StoreFault::Truncated:
        WriteSoundStore(file);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        break;
    }
}

} // namespace vexlor::test
