// An allocator for byte buffers that start out as zeros: the memory comes
// zeroed from calloc (a large block straight from the system's zero pages,
// which take no memory until they are written), and a value-initialised
// element is left as it is instead of being cleared a second time. A buffer
// that is only partly used costs only the part that is used.
#ifndef FRESHET_COMMON_ZEROED_ALLOCATOR_H_
#define FRESHET_COMMON_ZEROED_ALLOCATOR_H_

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace freshet {

template <typename T>
struct ZeroedAllocator {
  static_assert(std::is_trivial_v<T>, "only for plain bytes and numbers");
  using value_type = T;

  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}

  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }

  // Value-initialisation: the bytes are zero already.
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const {
    return true;
  }
};

// Bytes that start as zeros (see above).
using ZeroedBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

}  // namespace freshet

#endif  // FRESHET_COMMON_ZEROED_ALLOCATOR_H_
