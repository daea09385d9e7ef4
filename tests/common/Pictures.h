#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Picture files made in the test, from RGBA pixels (rows top to bottom).
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
// JPEG drops the alpha and is lossy: compare its pixels with a tolerance.
std::string EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba);
// width × height pixels of one colour.
std::vector<std::uint8_t> Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint8_t a = 255);

}  // namespace testing_support
