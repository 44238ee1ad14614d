#pragma once

#include <memory>

class IDispatch;

// An automation variant: empty, or holding a dispatch reference.
class OleVariant {
public:
    OleVariant() = default;
    explicit OleVariant(std::shared_ptr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}

    bool isEmpty() const { return !dispatch_; }
    void clear() { dispatch_.reset(); }
    IDispatch* dispatch() const { return dispatch_.get(); }

private:
    std::shared_ptr<IDispatch> dispatch_;
};
