#include "events/event_errors.h"

#include <string_view>

#include "engine/base/log.h"

namespace ardel::events {

namespace {
constexpr std::string_view kPrefix = "Error emit event ";
}

void ThrowEmitError() {
    std::string message;
    try {
        throw;
    } catch (const engine::TracedError& error) {
        std::string_view inner = error.what();
        // A listener that failed inside an emission of its own (an event
        // re-emitted from its listener) already carries the first failure
        // and its trace: passing it on unchanged keeps the text from growing
        // with every level it crosses.
        if (inner.starts_with(kPrefix)) {
            message = inner;
        } else {
            message.append(kPrefix).append(inner).append(1, ' ').append(error.stackTrace());
        }
    } catch (const EmitEventException& error) {
        message = error.what();
    } catch (const std::exception& error) {
        // Native exceptions carry no trace of their own; the slot stays empty.
        message.append(kPrefix).append(error.what()).append(1, ' ');
    } catch (...) {
        message.append(kPrefix).append("unknown exception ");
    }
    // Still inside the outer handler of the caller, so nested_exception
    // captures the listener's exception as the cause.
    throw EmitEventException(message);
}

}  // namespace ardel::events
