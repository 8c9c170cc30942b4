// List files come from other programs: reading one gives rows of the field count or a refusal, never a
// crash, and the text conversions always give well-formed text.
#include "base/Utf8.h"
#include "base/Windows1251.h"
#include "lists/ListFile.h"
#include "store/TextCase.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = vexlor::DecodeExchangeText(bytes);
    if (!bytes.starts_with("\xEF\xBB\xBF") && !vexlor::IsValidUtf8(text))
        std::abort();
    // A file the import refuses (too many fields, a line too long, no number) is an answer too.
    try {
        const vexlor::ListFileContent content = vexlor::ParseListFile(text);
        for (const auto& row : content.rows)
            if (row.size() != static_cast<std::size_t>(content.fieldCount))
                std::abort();
    } catch (const vexlor::ListFileError&) {
    }
    if (!vexlor::IsValidUtf8(vexlor::Windows1251ToUtf8(vexlor::Utf8ToWindows1251(bytes))))
        std::abort();
    if (vexlor::UpperCase(bytes).size() != bytes.size())
        std::abort();
    return 0;
}
