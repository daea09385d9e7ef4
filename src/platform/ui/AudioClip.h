#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// A sound: mono 16-bit samples. Samples made in code can be left to `make`,
// which runs the first time somebody reads them: a scene refers to all its
// sounds when it is built, and making them all then would cost every start.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    mutable std::function<std::vector<std::int16_t>()> make;

    const std::vector<std::int16_t>& Samples() const {
        if (make) samples = std::exchange(make, nullptr)();
        return samples;
    }
    double Length() const { return sampleRate > 0 ? static_cast<double>(Samples().size()) / sampleRate : 0; }

    // Set directly when the samples are at hand; read them through Samples().
    mutable std::vector<std::int16_t> samples;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace engine
