/*
 * Maps each FailureCode to a short lowercase English phrase for messages. Every case returns a
 * string literal, which has static storage, so the returned pointer stays valid and is never freed
 * by the caller.
 */
#include "common/result.h"

namespace tallyon {

const char* FailureCodeName(FailureCode code)
{
    switch (code) {
    case FailureCode::None: return "none";
    case FailureCode::FileNotFound: return "file not found";
    case FailureCode::ReadFailed: return "read failed";
    case FailureCode::WriteFailed: return "write failed";
    case FailureCode::BadFormat: return "bad format";
    case FailureCode::Unsupported: return "unsupported";
    case FailureCode::TooLarge: return "too large";
    case FailureCode::InvalidName: return "invalid name";
    case FailureCode::LimitExceeded: return "beyond the model's limits";
    case FailureCode::NoFrame: return "frame not found";
    case FailureCode::SideNotConfirmed: return "frame side not confirmed";
    case FailureCode::CornersOutside: return "frame corner outside the image";
    case FailureCode::ParallelLines: return "frame sides parallel";
    case FailureCode::UniformImage: return "no contrast";
    case FailureCode::ZeroDivisor: return "degenerate frame";
    case FailureCode::OutsideGrid: return "grid outside -20..100";
    case FailureCode::DeviceUnavailable: return "device unavailable";
    case FailureCode::Cancelled: return "cancelled";
    case FailureCode::Other: return "failed";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer; it
    // gets the same text as Other.
    return "failed";
}

} // namespace tallyon
