#include "face_features.h"

#include <cmath>

namespace retouch {

float dist(const float* landmarks, int a, int b) {
    const float dx = landmarks[3 * a] - landmarks[3 * b];
    const float dy = landmarks[3 * a + 1] - landmarks[3 * b + 1];
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace retouch
