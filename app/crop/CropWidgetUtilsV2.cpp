/*
 * Converts between aspect ratio choices and the real numbers, whole-number pairs and labels that
 * stand for them. One table of fixed ratios serves both directions; Original has no entry there
 * and takes its ratio from the size passed in. Choices that are neither get a fallback, which is
 * -1 as a real number and 5 to 4 as a pair.
 */
#include "CropWidgetUtilsV2.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

struct Fixed {
    AspectRatio choice;
    int w;
    int h;
};

// The choices with a fixed ratio, in the order the ratio is looked up.
const Fixed kFixed[] = {{Aspect16by10, 16, 10}, {Aspect16by9, 16, 9}, {Aspect7by5, 7, 5},
                        {Aspect5by4, 5, 4},     {Aspect4by3, 4, 3},   {Aspect3by2, 3, 2},
                        {Aspect1by1, 1, 1},     {Aspect2by3, 2, 3},   {Aspect3by4, 3, 4},
                        {Aspect4by5, 4, 5},     {Aspect5by7, 5, 7},   {Aspect9by16, 9, 16},
                        {Aspect10by16, 10, 16}};

const Fixed* fixedOf(AspectRatio choice) {
    for (const Fixed& f : kFixed)
        if (f.choice == choice) return &f;
    return nullptr;
}

// A size with a zero or negative side counts as square, which also avoids dividing by zero.
double sizeRatio(QSizeF size) {
    return size.width() <= 0 || size.height() <= 0 ? 1.0 : size.width() / size.height();
}

}  // namespace

namespace CropWidgetUtilsV2 {

// Original is tested first and wins over a fixed ratio of equal value: 1.5 gives AspectOriginal
// for a 3000 by 2000 size but Aspect3by2 for a 1000 by 1000 one. The comparison is fuzzy because
// the ratios are rounded quotients.
AspectRatio realToAspectRatio(double ratio, QSizeF size) {
    if (qFuzzyCompare(ratio, sizeRatio(size))) return AspectOriginal;
    for (const Fixed& f : kFixed)
        if (qFuzzyCompare(ratio, double(f.w) / double(f.h))) return f.choice;
    return AspectFreeResize;
}

double aspectRatioToReal(AspectRatio choice, QSizeF size) {
    if (choice == AspectOriginal) return sizeRatio(size);
    if (const Fixed* f = fixedOf(choice)) return double(f->w) / double(f->h);
    // Free resize and custom have no ratio of their own; real ratios are positive, so -1 stands
    // apart from them.
    return -1;
}

QPair<int, int> aspectRatioToHeadRatio(AspectRatio choice, int width, int height) {
    // The sides are returned as passed, not reduced, and a zero side is replaced by its default.
    if (choice == AspectOriginal) return {width == 0 ? 5 : width, height == 0 ? 4 : height};
    if (const Fixed* f = fixedOf(choice)) return {f->w, f->h};
    return {5, 4};
}

QPair<int, int> customRatioFor(AspectRatio choice) {
    // No size is passed in here, so Original starts from 1 to 1.
    if (choice == AspectOriginal) return {1, 1};
    if (const Fixed* f = fixedOf(choice)) return {f->w, f->h};
    return {5, 4};
}

QString aspectRatioDisplayName(AspectRatio choice) {
    auto tr = [](const char* text) { return QCoreApplication::translate("CropWidgetV2", text); };
    switch (choice) {
        case AspectOriginal:
            return tr("Original");
        case AspectFreeResize:
            return tr("Free Resize");
        case AspectCustom:
            return tr("Custom");
        case Aspect4by3:
            return tr("4x3 (8x6)");
        case Aspect3by2:
            return tr("3x2 (6x4)");
        case Aspect2by3:
            return tr("2x3 (4x6)");
        case Aspect3by4:
            return tr("3x4 (6x8)");
        case Aspect4by5:
            return tr("4x5 (8x10)");
        case Aspect5by7:
            return tr("5x7");
        default:
            break;
    }
    // The remaining table entries are labelled from their numbers, such as "16 x 9"; a choice
    // without an entry gets the 5 by 4 label.
    const Fixed* f = fixedOf(choice);
    if (!f) f = fixedOf(Aspect5by4);
    return tr("%1 x %2").arg(f->w).arg(f->h);
}

}  // namespace CropWidgetUtilsV2
