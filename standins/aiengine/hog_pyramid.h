// The HOG detector's pyramid step for AVX2: the next smaller picture of dlib's pyramid_down<6>
// from an 8-bit grey one, every pixel computed with the float and double operations of dlib's
// bilinear resize_image in dlib's order, so the pictures are dlib's to the bit.
#ifndef LMV_HOG_PYRAMID_H
#define LMV_HOG_PYRAMID_H

#include <dlib/array2d.h>
#include <dlib/image_processing/generic_image.h>

namespace lmvfaces {

// The picture of `rows` x `cols` grey pixels, rows `stride` bytes apart, made smaller as
// pyramid_down<6> makes it into `down` (sized as dlib sizes it). False, with `down` left as it
// is, for a size whose columns dlib's vector loop would not keep inside the row.
bool pyramidDown6(const unsigned char* pixels, long stride, long rows, long cols,
                  dlib::array2d<unsigned char>& down);

// The same for a dlib grey image (array2d or cv_image of unsigned char).
template <typename Image>
bool pyramidDown6(const Image& image, dlib::array2d<unsigned char>& down) {
    const long rows = dlib::num_rows(image), cols = dlib::num_columns(image);
    return pyramidDown6(
        rows > 0 && cols > 0 ? static_cast<const unsigned char*>(dlib::image_data(image)) : nullptr,
        long(dlib::width_step(image)), rows, cols, down);
}

}  // namespace lmvfaces

#endif
