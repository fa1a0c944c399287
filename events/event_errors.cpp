#include "events/event_errors.h"

#include "engine/base/log.h"

namespace ardel::events {

void ThrowEmitError() {
    std::string message = "Error emit event ";
    try {
        throw;
    } catch (const engine::TracedError& error) {
        message += error.what();
        message += ' ';
        message += error.stackTrace();
    } catch (const std::exception& error) {
        // Native exceptions carry no trace of their own; the slot stays empty.
        message += error.what();
        message += ' ';
    } catch (...) {
        message += "unknown exception ";
    }
    // Still inside the outer handler of the caller, so nested_exception
    // captures the listener's exception as the cause.
    throw EmitEventException(message);
}

}  // namespace ardel::events
