// Orders of upload names that the record store's tests and benchmarks sort:
// the adversarial order of the quicksort, and the same with some names
// repeated.
#ifndef FRESHET_TESTING_SORT_ORDERS_H_
#define FRESHET_TESTING_SORT_ORDERS_H_

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace freshet {

// Distinct values 1 to n for elements 1 to n (value[0] is unused) on which
// every middle pivot of the quicksort is the largest element of its range:
// each partition only splits off the pivot, so n - 1 bounds are pending at
// the deepest. Built by following the element positions of the partition
// step by hand: the pivot at floor((h + 1) / 2) of range 1..h scans to the
// end and is then exchanged with position h.
inline std::vector<int> AdversarialOrder(int n) {
  std::vector<int> at(static_cast<size_t>(n) + 1);  // at[position] = original element
  for (int p = 1; p <= n; ++p) at[p] = p;
  std::vector<int> value(static_cast<size_t>(n) + 1, 0);
  int next_value = n;
  for (int h = n; h >= 3; --h) {
    const int m = (h + 1) / 2;
    value[at[m]] = next_value--;
    std::swap(at[m], at[h]);
  }
  if (n >= 1) value[at[1]] = next_value--;
  if (n >= 2) value[at[2]] = next_value--;
  return value;
}

// The adversarial order with every `every`-th value sharing its name with
// the value below it: the partitions are as lopsided, and every range but
// the smallest holds equal names as well as distinct ones.
inline std::vector<int> MixedAdversarialOrder(int n, int every) {
  std::vector<int> value = AdversarialOrder(n);
  for (int e = 1; e <= n; ++e) {
    if (value[e] % every == 0) --value[e];
  }
  return value;
}

// The 12-character name field of value v: "K00042.ZIP  ".
inline std::string OrderedName(int v) {
  char name[16];
  std::snprintf(name, sizeof name, "K%05d.ZIP", v);
  std::string field = name;
  field.resize(12, ' ');
  return field;
}

}  // namespace freshet

#endif  // FRESHET_TESTING_SORT_ORDERS_H_
