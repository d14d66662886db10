// Dialog templates: any bytes read as a template either fail or give items
// whose texts came from inside the buffer.
#include "user/detail/dialog_template.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto t = pl::user::ParseDialogTemplate(data, size))
        for (const auto& item : t->items)
            if (item.text.text.size() > size || item.creationData.size() > size)
                __builtin_trap();
    return 0;
}
