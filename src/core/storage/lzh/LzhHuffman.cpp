#include "core/storage/lzh/LzhHuffman.h"

#include <algorithm>
#include <numeric>

namespace kv::lzh {

template <int PrimaryBits>
bool THuffmanTable<PrimaryBits>::Build(const std::uint8_t* lengths, int count) {
    std::array<int, kMaxCodeLength + 1> perLength{};
    for (int i = 0; i < count; ++i) {
        if (lengths[i] > kMaxCodeLength)
            return false;
        ++perLength[lengths[i]];
    }
    // Kraft sum in units of 2^-16: exactly 2^16 means the code space is full.
    std::uint32_t space = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length)
        space += static_cast<std::uint32_t>(perLength[length]) << (kMaxCodeLength - length);
    if (space != (1u << kMaxCodeLength))
        return false;

    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    for (int length = 1; length <= kMaxCodeLength; ++length)
        next[length + 1] = (next[length] + static_cast<std::uint32_t>(perLength[length])) << 1;

    // Slots from the previous block must not pass for second-level tables of this one.
    FPrimary.fill(0);
    FSub.clear();
    for (int symbol = 0; symbol < count; ++symbol) {
        const int length = lengths[symbol];
        if (length == 0)
            continue;
        const std::uint32_t code = next[length]++;
        const std::uint32_t entry = static_cast<std::uint32_t>(symbol) | (static_cast<std::uint32_t>(length) << 16);
        if (length <= PrimaryBits) {
            const std::uint32_t first = code << (PrimaryBits - length);
            std::fill_n(FPrimary.begin() + first, std::size_t{1} << (PrimaryBits - length), entry);
            continue;
        }
        std::uint32_t& slot = FPrimary[code >> (length - PrimaryBits)];
        if (!(slot & kSubFlag)) {
            slot = kSubFlag | static_cast<std::uint32_t>(FSub.size());
            FSub.resize(FSub.size() + (std::size_t{1} << kSubBits));
        }
        const std::uint32_t low = code & ((1u << (length - PrimaryBits)) - 1);
        const std::size_t first = (slot & 0xFFFF) + (low << (kMaxCodeLength - length));
        std::fill_n(FSub.begin() + static_cast<std::ptrdiff_t>(first), std::size_t{1} << (kMaxCodeLength - length),
                    entry);
    }
    return true;
}

template class THuffmanTable<12>;
template class THuffmanTable<8>;

int MakeCodeLengths(const std::uint32_t* frequencies, int count, std::uint8_t* lengths) {
    std::fill_n(lengths, count, std::uint8_t{0});
    // Leaves in order of increasing frequency: the order in which a heap construction takes them
    // out, so the least frequent symbols get the longest codes below.
    std::vector<int> leaves;
    for (int i = 0; i < count; ++i)
        if (frequencies[i] > 0)
            leaves.push_back(i);
    const int used = static_cast<int>(leaves.size());
    if (used < 2)
        return used;
    std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) { return frequencies[a] < frequencies[b]; });

    // Two-queue construction: sorted leaves and internal nodes (made in non-decreasing weight
    // order) merge like a heap would, in linear time.
    std::vector<std::uint64_t> weight(static_cast<std::size_t>(2 * used));
    std::vector<int> parent(static_cast<std::size_t>(2 * used), 0);
    for (int i = 0; i < used; ++i)
        weight[static_cast<std::size_t>(i)] = frequencies[leaves[static_cast<std::size_t>(i)]];
    int leafNext = 0;
    int nodeNext = used;
    int nodeEnd = used;
    auto takeSmallest = [&]() {
        if (leafNext < used && (nodeNext >= nodeEnd || weight[static_cast<std::size_t>(leafNext)] <=
                                                           weight[static_cast<std::size_t>(nodeNext)]))
            return leafNext++;
        return nodeNext++;
    };
    while (nodeEnd < 2 * used - 1) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[static_cast<std::size_t>(nodeEnd)] =
            weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
        parent[static_cast<std::size_t>(a)] = nodeEnd;
        parent[static_cast<std::size_t>(b)] = nodeEnd;
        ++nodeEnd;
    }
    // Depths from the root down (parents always have higher indices); leaves deeper than 16 are
    // counted at depth 16.
    const int root = nodeEnd - 1;
    std::vector<int> depth(static_cast<std::size_t>(2 * used), 0);
    std::array<int, kMaxCodeLength + 1> perLength{};
    for (int node = root - 1; node >= 0; --node) {
        depth[static_cast<std::size_t>(node)] =
            depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(node)])] + 1;
        if (node < used)
            ++perLength[std::min(depth[static_cast<std::size_t>(node)], kMaxCodeLength)];
    }
    // While the code space is overfull, take a leaf from depth 16 and split a leaf at the deepest
    // depth under 16 that has one into two leaves one level deeper.
    std::uint32_t space = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length)
        space += static_cast<std::uint32_t>(perLength[length]) << (kMaxCodeLength - length);
    while (space > (1u << kMaxCodeLength)) {
        --perLength[kMaxCodeLength];
        for (int length = kMaxCodeLength - 1; length > 0; --length) {
            if (perLength[length] > 0) {
                --perLength[length];
                perLength[length + 1] += 2;
                break;
            }
        }
        --space;
    }
    // Hand the lengths out longest first, least frequent symbol first.
    int leaf = 0;
    for (int length = kMaxCodeLength; length > 0; --length)
        for (int k = 0; k < perLength[length]; ++k)
            lengths[leaves[static_cast<std::size_t>(leaf++)]] = static_cast<std::uint8_t>(length);
    return used;
}

void MakeCanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    std::array<int, kMaxCodeLength + 1> perLength{};
    for (int i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    perLength[0] = 0;
    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    for (int length = 1; length <= kMaxCodeLength; ++length)
        next[length + 1] = (next[length] + static_cast<std::uint32_t>(perLength[length])) << 1;
    for (int i = 0; i < count; ++i)
        if (lengths[i] > 0)
            codes[i] = static_cast<std::uint16_t>(next[lengths[i]]++);
}

} // namespace kv::lzh
