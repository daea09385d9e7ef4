/*
 * Makes a uniquely named directory under the system's temporary path, leaving path_ empty on
 * failure, and removes it with its contents on destruction.
 */
#include "common/TempDir.h"

#include <stdlib.h>

#include <filesystem>

namespace testing_support {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "crossrace-test-XXXXXX").string();
    if (char* made = ::mkdtemp(tmpl.data())) path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
