#pragma once
// Frames for the decode tests, written as hex text ("02 81 01 01"). Each frame lives in a heap
// block of exactly its size, so that a sanitizer build reports any read past its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::test {

class HexFrame {
public:
    explicit HexFrame(std::string_view hex)
    {
        std::vector<std::uint8_t> octets;
        std::string digits;
        for (char c : hex) {
            if (c == ' ')
                continue;
            digits.push_back(c);
            if (digits.size() == 2) {
                octets.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
                digits.clear();
            }
        }
        EXPECT_TRUE(digits.empty()) << "odd number of hex digits in: " << hex;
        m_size = octets.size();
        m_octets = std::make_unique<std::uint8_t[]>(m_size);
        std::copy(octets.begin(), octets.end(), m_octets.get());
    }

    std::span<const std::uint8_t> Octets() const { return {m_octets.get(), m_size}; }

private:
    std::unique_ptr<std::uint8_t[]> m_octets;
    std::size_t m_size = 0;
};

}  // namespace tovik::test
