#pragma once
// ReadOnlyDictionary: a read-only view over a dictionary it shares (no copy,
// so later changes to the dictionary show through). Every writing operation
// raises NotSupportedException and changes nothing.
#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "events/event_errors.h"

namespace ardel {

template <class TKey, class TValue, class Map = std::unordered_map<TKey, TValue>>
class ReadOnlyDictionary {
public:
    using value_type = std::pair<const TKey, TValue>;
    using const_iterator = typename Map::const_iterator;

    explicit ReadOnlyDictionary(std::shared_ptr<const Map> dictionary) : _dictionary(std::move(dictionary)) {
        if (!_dictionary) {
            throw std::invalid_argument("dictionary");
        }
    }

    bool ContainsKey(const TKey& key) const { return _dictionary->find(key) != _dictionary->end(); }
    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        out.reserve(_dictionary->size());
        for (const auto& [k, v] : *_dictionary) {
            out.push_back(k);
        }
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        out.reserve(_dictionary->size());
        for (const auto& [k, v] : *_dictionary) {
            out.push_back(v);
        }
        return out;
    }
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = _dictionary->find(key);
        if (it == _dictionary->end()) {
            value = TValue{};
            return false;
        }
        value = it->second;
        return true;
    }
    const TValue& operator[](const TKey& key) const {
        auto it = _dictionary->find(key);
        if (it == _dictionary->end()) {
            throw KeyNotFoundException("The given key was not present in the dictionary.");
        }
        return it->second;
    }
    bool Contains(const std::pair<TKey, TValue>& item) const {
        auto it = _dictionary->find(item.first);
        return it != _dictionary->end() && it->second == item.second;
    }
    // Copies the pairs into `array` from `arrayIndex` on.
    void CopyTo(std::span<std::pair<TKey, TValue>> array, std::size_t arrayIndex) const {
        if (arrayIndex > array.size() || array.size() - arrayIndex < _dictionary->size()) {
            throw std::out_of_range("The destination array is too small.");
        }
        for (const auto& [k, v] : *_dictionary) {
            array[arrayIndex++] = {k, v};
        }
    }
    std::size_t Count() const { return _dictionary->size(); }
    bool IsReadOnly() const { return true; }
    const_iterator begin() const { return _dictionary->begin(); }
    const_iterator end() const { return _dictionary->end(); }

    [[noreturn]] void Add(const TKey&, const TValue&) { Refuse(); }
    [[noreturn]] void Add(const std::pair<TKey, TValue>&) { Refuse(); }
    [[noreturn]] bool Remove(const TKey&) { Refuse(); }
    [[noreturn]] bool Remove(const std::pair<TKey, TValue>&) { Refuse(); }
    // The indexer's setter.
    [[noreturn]] void Set(const TKey&, const TValue&) { Refuse(); }
    [[noreturn]] void Clear() { Refuse(); }

private:
    [[noreturn]] static void Refuse() { throw NotSupportedException("This dictionary is read-only"); }

    std::shared_ptr<const Map> _dictionary;
};

}  // namespace ardel
