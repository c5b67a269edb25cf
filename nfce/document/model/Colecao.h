#pragma once
// Building blocks of the document object tree: the owning list of a
// repeated group and the copy members every group carries.
//
// Groups are plain values: copying one (copy constructor, assignment or
// Assign) copies every field and the contents of every nested group and
// list, so a copy never shares an item with its source. Items of a list
// are held by pointer, so a reference returned by New stays valid while
// further items are appended.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Kestro::PDV::Fiscal::NFe {

// Declares Assign (a deep copy; assigning the object itself changes
// nothing) and field-by-field equality inside a group class.
#define KESTRO_GRUPO_NFE(Classe)                                                                                  \
    void Assign(const Classe& origem) {                                                                          \
        if (this != &origem)                                                                                      \
            *this = origem;                                                                                       \
    }                                                                                                             \
    bool operator==(const Classe&) const = default

template <typename TItem>
class TColecao {
public:
    using value_type = TItem;

    TColecao() = default;
    TColecao(const TColecao& o) { CopiarDe(o); }
    TColecao(TColecao&&) noexcept = default;
    TColecao& operator=(const TColecao& o) {
        if (this != &o) {
            TColecao copia(o);
            FItens.swap(copia.FItens);
        }
        return *this;
    }
    TColecao& operator=(TColecao&&) noexcept = default;
    ~TColecao() = default;

    int Count() const { return static_cast<int>(FItens.size()); }
    bool IsEmpty() const { return FItens.empty(); }

    // 0-based, in the order appended. Assigning to the item replaces its
    // contents. An index out of range raises std::out_of_range.
    TItem& Items(int indice) { return *FItens.at(static_cast<std::size_t>(indice)); }
    const TItem& Items(int indice) const { return *FItens.at(static_cast<std::size_t>(indice)); }
    TItem& operator[](int indice) { return Items(indice); }
    const TItem& operator[](int indice) const { return Items(indice); }

    // Appends an item with its defaults and returns it.
    TItem& New() {
        FItens.push_back(std::make_unique<TItem>());
        return *FItens.back();
    }
    TItem& Add() { return New(); }
    void Clear() { FItens.clear(); }
    // Clears, then appends a copy of every item of the source, in order.
    void Assign(const TColecao& origem) { *this = origem; }

    bool operator==(const TColecao& o) const {
        if (FItens.size() != o.FItens.size())
            return false;
        for (std::size_t i = 0; i < FItens.size(); ++i)
            if (!(*FItens[i] == *o.FItens[i]))
                return false;
        return true;
    }

    template <typename TValor, typename TBase>
    class TIterador {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TItem;
        using difference_type = std::ptrdiff_t;
        using pointer = TValor*;
        using reference = TValor&;

        TIterador() = default;
        explicit TIterador(TBase it) : FIt(it) {}
        reference operator*() const { return **FIt; }
        pointer operator->() const { return FIt->get(); }
        TIterador& operator++() {
            ++FIt;
            return *this;
        }
        TIterador operator++(int) {
            TIterador r = *this;
            ++FIt;
            return r;
        }
        bool operator==(const TIterador& o) const { return FIt == o.FIt; }

    private:
        TBase FIt{};
    };
    using iterator = TIterador<TItem, typename std::vector<std::unique_ptr<TItem>>::iterator>;
    using const_iterator = TIterador<const TItem, typename std::vector<std::unique_ptr<TItem>>::const_iterator>;

    iterator begin() { return iterator(FItens.begin()); }
    iterator end() { return iterator(FItens.end()); }
    const_iterator begin() const { return const_iterator(FItens.cbegin()); }
    const_iterator end() const { return const_iterator(FItens.cend()); }

private:
    void CopiarDe(const TColecao& o) {
        FItens.reserve(o.FItens.size());
        for (const auto& item : o.FItens)
            FItens.push_back(std::make_unique<TItem>(*item));
    }

    std::vector<std::unique_ptr<TItem>> FItens;
};

} // namespace Kestro::PDV::Fiscal::NFe
