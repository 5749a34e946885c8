#include "engine/TopLevelError.h"

#include "engine/PortTypes.h"

#include <cstdio>

namespace qv {
namespace {

TopLevelErrorHandler& installedHandler()
{
    static TopLevelErrorHandler handler;
    return handler;
}

void defaultHandler(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EVaCommError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
    }
}

} // namespace

void SetTopLevelErrorHandler(TopLevelErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

void HandleTopLevelError(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        if (installedHandler())
            installedHandler()(error);
        else
            defaultHandler(error);
    } catch (...) {
        // A handler that fails must not take the event loop down with it.
    }
}

} // namespace qv
