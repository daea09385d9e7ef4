#include <png.h>
// jpeglib.h needs the standard types declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/http/PictureDecoder.h"

namespace engine {

namespace {

// The length test must come first: memcmp would read past the end of a shorter string.
bool IsPng(const std::string& b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const std::string& b) { return b.size() >= 3 && std::memcmp(b.data(), "\xff\xd8\xff", 3) == 0; }

// The caller owns the result. It is a raw pointer because DecodeJpeg may not keep an object with a
// destructor across a longjmp. At the largest size, 4096 x 4096, the buffer is 67,108,864 bytes.
Texture* Pixels(int width, int height) {
    auto* t = new Texture();
    t->width = width;
    t->height = height;
    t->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return t;
}

std::shared_ptr<Texture> DecodePng(const std::string& bytes, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("damaged PNG: ") + image.message;
        return nullptr;
    }
    // Only the header has been read so far, so an oversized picture is refused before memory is
    // set aside for its pixels. The image still holds libpng's read state, hence the free.
    if (image.width == 0 || image.height == 0 || image.width > PictureDecoder::kMaxSide ||
        image.height > PictureDecoder::kMaxSide) {
        png_image_free(&image);
        error = "picture too large";
        return nullptr;
    }
    // Has libpng convert palette, grey and 16-bit pictures to 8-bit RGBA, which is what the buffer
    // size counts on.
    image.format = PNG_FORMAT_RGBA;
    std::shared_ptr<Texture> t(Pixels(static_cast<int>(image.width), static_cast<int>(image.height)));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, t->rgba.data(), 0, nullptr)) {
        error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return nullptr;
    }
    return t;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Warnings about damaged but readable data would go to stderr past the log.
void OnJpegMessage(j_common_ptr) {}

// The cast back to JpegError works because mgr is its first member and info->err points at that
// member.
void OnJpegError(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    // libjpeg's default handler ends the process, and returning from this one would let the
    // library go on in a broken state.
    std::longjmp(e->jump, 1);
}

std::shared_ptr<Texture> DecodeJpeg(const std::string& bytes, std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = OnJpegMessage;
    err.message[0] = '\0';
    // Only plain data lives across the jump: the pixels are held by a
    // volatile raw pointer until decoding is over.
    Texture* volatile t = nullptr;
    if (setjmp(err.jump)) {
        delete t;
        jpeg_destroy_decompress(&info);
        // Bounded by the buffer: GCC cannot see the terminator across the jump
        // and warns under link-time optimisation.
        error = "damaged JPEG: ";
        error.append(err.message, strnlen(err.message, sizeof err.message));
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > PictureDecoder::kMaxSide ||
        info.image_height > PictureDecoder::kMaxSide) {
        jpeg_destroy_decompress(&info);
        error = "picture too large";
        return nullptr;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    t = Pixels(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = t->rgba.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::shared_ptr<Texture>(t);
}

}  // namespace

std::shared_ptr<Texture> HeadlessPictureDecoder::Decode(const std::string& bytes, std::string& error) {
    if (IsPng(bytes)) return DecodePng(bytes, error);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, error);
    error = "not a PNG or JPEG picture";
    return nullptr;
}

}  // namespace engine
