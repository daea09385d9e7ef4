// Fuzz target of what crossrace-web reads from a request body itself: the
// form fields, the picture check of an upload and the size its header
// claims. The input is split at its first byte 0: a form body before it, an
// uploaded file after it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Form.h"
#include "Images.h"

using crossrace::web::ClaimedSize;
using crossrace::web::Form;
using crossrace::web::PictureType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view body = input.substr(0, input.find('\0'));
    std::string_view upload = body.size() < input.size() ? input.substr(body.size() + 1) : std::string_view();

    Form form = Form::Parse(body);
    // The fields the service asks for; a decoded value is never longer than
    // what was sent.
    for (const char* name : {"name", "password", "player_id", "play_amount", "use_of", "notes", "request_id"})
        if (auto value = form.Get(name); value && value->size() > body.size()) std::abort();

    std::string type = PictureType(upload);
    if (!type.empty() && type != "image/png" && type != "image/jpeg") std::abort();
    // A size is read only from what passed as a picture.
    if (ClaimedSize(upload) && type.empty()) std::abort();
    return 0;
}
