// SPDX-License-Identifier: ISC
// The process's allocation functions, replaced: every heap allocation, the loaded plug-in's and
// the platform stand-ins' included (a program's definitions take precedence over the run-time's),
// first asks the test's own `testing_support::OnAllocation`, which may refuse it. The C
// allocator is replaced too where no sanitizer owns it. Include this header in exactly one
// source of a test program, and define OnAllocation there.
#pragma once

#include <cstdlib>
#include <new>

namespace testing_support {
// Called before every allocation; true refuses it (bad_alloc, or null where that is the answer).
bool OnAllocation();
}  // namespace testing_support

// These are the replacement allocation functions themselves: new and free pair up by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#if !defined(__SANITIZE_ADDRESS__)
namespace testing_support {
inline constexpr bool kCAllocatorReplaced = true;
}  // namespace testing_support
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
namespace testing_support {
inline void* AllocateUnasked(std::size_t size) {
    return __libc_malloc(size == 0 ? 1 : size);
}
}  // namespace testing_support
extern "C" void* malloc(std::size_t size) {
    return testing_support::OnAllocation() ? nullptr : __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    return testing_support::OnAllocation() ? nullptr : __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    return testing_support::OnAllocation() ? nullptr : __libc_realloc(p, size);
}
#else
namespace testing_support {
inline constexpr bool kCAllocatorReplaced = false;
inline void* AllocateUnasked(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace testing_support
#endif

void* operator new(std::size_t size) {
    if (testing_support::OnAllocation()) throw std::bad_alloc();
    if (void* p = testing_support::AllocateUnasked(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return testing_support::OnAllocation() ? nullptr : testing_support::AllocateUnasked(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
