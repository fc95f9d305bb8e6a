#pragma once

#include <cassert>
#include <functional>
#include <utility>

namespace Core
{

// Orders two values: negative when a comes first, zero when they are equal, positive when b comes first.
template <typename T> class Comparer
{
public:
    virtual ~Comparer() = default;
    virtual int Compare(const T& a, const T& b) const = 0;
};

// Orders values by the type's own less-than: -1, 0 or 1.
template <typename T> class NativeComparer : public Comparer<T>
{
public:
    int Compare(const T& a, const T& b) const override
    {
        if (a < b)
            return -1;
        if (b < a)
            return 1;
        return 0;
    }
};

// Orders values with a function object. Comparing with an empty function object is a programming error.
template <typename T> class FunctionComparer : public Comparer<T>
{
public:
    using Function = std::function<int(const T&, const T&)>;

    FunctionComparer() = default;
    explicit FunctionComparer(Function function) : function(std::move(function)) {}

    int Compare(const T& a, const T& b) const override
    {
        assert(function && "FunctionComparer used without a function");
        return function(a, b);
    }

private:
    Function function;
};

} // namespace Core
