// libFuzzer target: the INI reader and writer and the card-template parser on
// arbitrary bytes. Besides not crashing, a value just written must read back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/ini.h"
#include "template/card_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)tallyon::ParseCardTemplate(bytes, "fuzz");

    tallyon::IniDocument document(bytes);
    (void)document.read("MAIN", "DTK_ZONGTISHU");
    if (document.write("MAIN", "ADD_IN", "7") && document.read("main", "add_in") != "7")
        __builtin_trap();
    if (document.write("NEW", "K", " v ") && document.read("NEW", "K") != "v")
        __builtin_trap();
    return 0;
}
