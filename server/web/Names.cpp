#include "Names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace crossrace::web::names {

namespace {

// Set up once; ICU's checker is safe to share between threads once configured.
struct Checker {
    USpoofChecker* spoof = nullptr;
    const icu::Normalizer2* fold = nullptr;
    const icu::Normalizer2* nfd = nullptr;

    Checker() {
        UErrorCode status = U_ZERO_ERROR;
        fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
        nfd = icu::Normalizer2::getNFDInstance(status);
        spoof = uspoof_open(&status);
        // Latin with at most the scripts that are written together with it
        // (Han with kana or Hangul); everything else one script alone.
        uspoof_setChecks(spoof, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &status);
        uspoof_setRestrictionLevel(spoof, USPOOF_HIGHLY_RESTRICTIVE);
        if (U_FAILURE(status)) spoof = nullptr;
    }
};

const Checker& Shared() {
    static const Checker checker;
    return checker;
}

// Characters a reader cannot see or that reorder what is shown.
bool Hidden(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
            return true;
        default:
            break;
    }
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) ||
           (u_isUWhiteSpace(c) && c != ' ');
}

}  // namespace

std::optional<std::string> Key(std::string_view name, std::string& why) {
    const Checker& checker = Shared();
    if (!checker.spoof || !checker.fold || !checker.nfd) {
        why = "names cannot be checked on this server";
        return std::nullopt;
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (Hidden(text.char32At(i))) {
            why = "name must not have invisible, format or direction characters";
            return std::nullopt;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString folded = checker.fold->normalize(text, status);
    const int32_t failed = uspoof_check2UnicodeString(checker.spoof, folded, nullptr, &status);
    if (U_FAILURE(status)) {
        why = "name could not be checked";
        return std::nullopt;
    }
    if (failed != 0) {
        why = "name must be written in one script (Latin may go with Han, kana or Hangul)";
        return std::nullopt;
    }
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker.spoof, 0, folded, skeleton, &status);
    const icu::UnicodeString parts = checker.nfd->normalize(skeleton, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
        const UChar32 c = parts.char32At(i);
        if (u_charType(c) == U_NON_SPACING_MARK || u_charType(c) == U_ENCLOSING_MARK) continue;
        if (c == ' ' && (bare.isEmpty() || bare.char32At(bare.length() - 1) == ' ')) continue;
        bare.append(c);
    }
    const icu::UnicodeString key = checker.fold->normalize(bare, status);
    if (U_FAILURE(status) || key.isEmpty()) {
        why = "name could not be checked";
        return std::nullopt;
    }
    std::string out;
    key.toUTF8String(out);
    return out;
}

}  // namespace crossrace::web::names
