#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The paging steps shared by the list envelopes.
namespace list_paging {

template <class Item> using List = std::optional<std::vector<std::shared_ptr<Item>>>;

// The items held followed by the page's items, in the page's order, as a new list; the items
// themselves are shared, not copied.
template <class Item> List<Item> appended(const List<Item>& held, const List<Item>& page) {
    std::vector<std::shared_ptr<Item>> merged;
    merged.reserve((held ? held->size() : 0) + (page ? page->size() : 0));
    if (held)
        merged.insert(merged.end(), held->begin(), held->end());
    if (page)
        merged.insert(merged.end(), page->begin(), page->end());
    return merged;
}

template <class Item> int64_t count(const List<Item>& held) {
    return held ? static_cast<int64_t>(held->size()) : 0;
}

} // namespace list_paging
