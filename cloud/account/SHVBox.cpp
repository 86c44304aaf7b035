/*
 * Places subviews in two passes: the first sizes labels and adds up the widths, the second assigns
 * positions for one row or two. The row choice depends on the sum from the first pass, so labels
 * must have their final text and font by then.
 */
#include <account/SHVBox.h>

#include <cmath>

#include <account/Label.h>
#include <account/TextMeasurer.h>

namespace qvs {
namespace account {

void SHVBox::layoutSubviews() {
    const std::vector<lang::Ptr<platform::View>>& views = children();
    if (views.empty()) return;
    float content = 0;
    for (const lang::Ptr<platform::View>& v : views) {
        platform::Rect f = v->frame();
        if (Label* label = dynamic_cast<Label*>(v.get())) {
            // Rounds to the nearest whole point, so 40.5 becomes 41. Views that are not labels
            // keep the width they had.
            f.width = std::floor(TextMeasurer::current().lineWidth(label->text(), label->font()) + 0.5f);
            v->setFrame(f);
        }
        content += f.width;
    }
    // Spacing lies only between neighbours: three views have two gaps.
    if (views.size() >= 2) content += spacing_ * static_cast<float>(views.size() - 1);

    const float boxWidth = frame().width;
    const float boxHeight = frame().height;
    if (content <= boxWidth) {
        float x = (boxWidth - content) / 2;
        for (const lang::Ptr<platform::View>& v : views) {
            platform::Rect f = v->frame();
            f.x = x;
            // Shorter views rest on the bottom edge: height 20 in a box of 30 gives y 10. Taller
            // ones start at 0.
            f.y = f.height < boxHeight ? boxHeight - f.height : 0;
            v->setFrame(f);
            x += f.width + spacing_;
        }
        return;
    }

    // The first row: as many subviews from the start as fit (spacing not counted).
    size_t firstRow = 0;
    float rowWidth = 0;
    while (firstRow < views.size() && rowWidth + views[firstRow]->frame().width <= boxWidth) {
        rowWidth += views[firstRow]->frame().width;
        ++firstRow;
    }
    // With a box of 100, spacing 4 and three views of 40, the content is 128. Two views fit, so
    // the row starts at (100 - 80) / 2 = 10, the second view at 54.
    float x = (boxWidth - rowWidth) / 2;
    for (size_t i = 0; i < firstRow; ++i) {
        platform::Rect f = views[i]->frame();
        f.x = x;
        f.y = 0;
        views[i]->setFrame(f);
        x += f.width + spacing_;
    }
    const platform::Rect first = views.front()->frame();
    // The second row is aligned with the first view's left edge, not centred, and starts just
    // below that view.
    x = first.x;
    for (size_t i = firstRow; i < views.size(); ++i) {
        platform::Rect f = views[i]->frame();
        f.x = x;
        f.y = first.height;
        views[i]->setFrame(f);
        x += f.width + spacing_;
    }
}

}  // namespace account
}  // namespace qvs
