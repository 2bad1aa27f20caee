#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace pagora {

// The most bytes one buffer of a page's pixels may take in one allocation. A
// larger request fails as memory running out does, with std::bad_alloc, and
// the page fails as too large instead of the program ending. By default the
// only limit is the system's; tests set a small one to make the decoders'
// allocations fail (image_memory_for_tests.h).
std::size_t image_allocation_limit();
// Sets that limit for every thread from now on; libjpeg's memory for a
// decoded picture is held to it too. The program never calls it; tests make
// the decoders' allocations fail with it (through ScopedImageAllocationLimit,
// image_memory_for_tests.h).
void set_image_allocation_limit(std::size_t bytes);

// The allocator of every buffer of pixels, decoded or encoded, that the page
// decoders and the PDF assembly make.
template <class T>
struct ImageAllocator {
    using value_type = T;

    ImageAllocator() = default;
    template <class U>
    ImageAllocator(const ImageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > image_allocation_limit() / sizeof(T)) throw std::bad_alloc();
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* data, std::size_t count) noexcept { std::allocator<T>().deallocate(data, count); }

    template <class U>
    bool operator==(const ImageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Samples, planes and encoded pictures.
using ImageBuffer = std::vector<std::uint8_t, ImageAllocator<std::uint8_t>>;

} // namespace pagora
