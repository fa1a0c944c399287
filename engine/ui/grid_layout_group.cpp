/*
 * Lays children out in a grid of equal cells, filling rows or columns first from a chosen corner.
 * The input methods report the width and height the grid wants, and the layout methods then write
 * the children's rects. Order matters: a flexible grid derives its row count from its own final
 * width, so the vertical input must follow the horizontal layout. Children get their width in the
 * horizontal pass, but their height and position only in the vertical one.
 */
#include "engine/ui/grid_layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace ardel::engine {

namespace {

// Covers each property SetLayout writes below: anchors, pivot, position and size.
constexpr std::uint32_t kGridDrives = kDrivenAnchoredPositionX | kDrivenAnchoredPositionY | kDrivenAnchorMinX |
                                      kDrivenAnchorMinY | kDrivenAnchorMaxX | kDrivenAnchorMaxY | kDrivenPivotX |
                                      kDrivenPivotY | kDrivenSizeDeltaX | kDrivenSizeDeltaY;

// Rounds up, so a partly filled line counts: 7 children in lines of 3 need 3 lines, 6 need 2. A
// divisor of zero or less gives 0 instead of dividing.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : a / b + (a % b != 0 ? 1 : 0); }

// Cells of this size and spacing that fit in `space`; at least 1. A cell
// that takes no room fits any number of times.
int CellsThatFit(float space, float cell, float spacing) {
    const float step = cell + spacing;
    if (step <= 0) return INT_MAX;
    // One spacing is added to the space because n cells have only n - 1 gaps. With space 320, cell
    // 100 and spacing 10, 330 / 110 gives 3 cells, where 320 / 110 would give 2. The 0.001 keeps
    // float rounding from losing a cell that fits exactly.
    const double n = std::floor((static_cast<double>(space) + spacing + 0.001) / step);
    // Written as a negation so that NaN also ends up as 1. The cap on the next line comes before
    // the cast, since converting a value too large for int is undefined.
    if (!(n >= 1)) return 1;
    return n >= INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

void GridLayoutGroup::SetStartCorner(Corner c) {
    // The number is also the geometry: SetLayoutVertical reads the right side from its remainder
    // by 2 and the lower side from its half. A bad value throws before anything is stored.
    if (static_cast<int>(c) < 0 || static_cast<int>(c) > 3) {
        throw std::out_of_range("startCorner is 0 (upper left), 1 (upper right), 2 (lower left) or 3 (lower right)");
    }
    Set(m_startCorner, c);
}

void GridLayoutGroup::SetStartAxis(Axis a) {
    if (static_cast<int>(a) != 0 && static_cast<int>(a) != 1) throw std::out_of_range("startAxis is 0 (horizontal) or 1 (vertical)");
    Set(m_startAxis, a);
}

void GridLayoutGroup::SetConstraint(Constraint c) {
    if (static_cast<int>(c) < 0 || static_cast<int>(c) > 2) {
        throw std::out_of_range("constraint is 0 (flexible), 1 (fixed column count) or 2 (fixed row count)");
    }
    Set(m_constraint, c);
}

// Clamped rather than refused; the count is used as a divisor, so it must not be zero.
void GridLayoutGroup::SetConstraintCount(int n) { Set(m_constraintCount, std::max(1, n)); }

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren().size());
    int minColumns, preferredColumns;
    if (m_constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = m_constraintCount;
    } else if (m_constraint == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(n, m_constraintCount);
    } else {
        // A flexible grid can shrink to one column but prefers a near square: 7 children have a
        // root of about 2.65, so 3 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    }
    const float step = m_cellSize.x + m_spacing.x;
    // Each column brings a spacing and the last one is taken off again: 3 columns of 100 with
    // spacing 10 and padding 20 give 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(padding(0) + step * static_cast<float>(minColumns) - m_spacing.x,
                          padding(0) + step * static_cast<float>(preferredColumns) - m_spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren().size());
    int rows;
    if (m_constraint == Constraint::FixedColumnCount) {
        rows = CeilDiv(n, m_constraintCount);
    } else if (m_constraint == Constraint::FixedRowCount) {
        rows = m_constraintCount;
    } else {
        // Reads the width the horizontal layout left on the rect; run earlier, this would count
        // rows for a stale width.
        const RectNode* rn = rectNode();
        const float width = rn ? rn->rect().width : 0;
        rows = CeilDiv(n, CellsThatFit(width - padding(0), m_cellSize.x, m_spacing.x));
    }
    const float height = padding(1) + (m_cellSize.y + m_spacing.y) * static_cast<float>(rows) - m_spacing.y;
    SetLayoutInputForAxis(height, height, -1, 1);
}

void GridLayoutGroup::CellCounts(int& x, int& y) const {
    const int n = static_cast<int>(rectChildren().size());
    x = y = 1;
    if (m_constraint == Constraint::FixedColumnCount) {
        x = m_constraintCount;
        // With no more children than columns, y keeps its initial 1. The row branch mirrors this.
        if (n > x) y = CeilDiv(n, x);
    } else if (m_constraint == Constraint::FixedRowCount) {
        y = m_constraintCount;
        if (n > y) x = CeilDiv(n, y);
    } else {
        // Flexible counts are what the rect has room for, not what the children need, and can be
        // INT_MAX when a cell and its spacing take no room. The caller clamps them.
        const RectNode* rn = rectNode();
        x = CellsThatFit((rn ? rn->rect().width : 0) - padding(0), m_cellSize.x, m_spacing.x);
        y = CellsThatFit((rn ? rn->rect().height : 0) - padding(1), m_cellSize.y, m_spacing.y);
    }
}

void GridLayoutGroup::SetLayoutHorizontal() {
    // Sizes and anchors now, so that what the horizontal pass of the
    // children reads is final; positions need the height and wait for the
    // vertical pass.
    for (RectNode* child : rectChildren()) {
        Drive(*child, kGridDrives);
        // Only the width is final here; the child's current height and position are passed back
        // unchanged.
        const Vector2 size{m_cellSize.x, child->sizeDelta().y};
        child->SetLayout({0, 1}, {0, 1}, {0, 1}, child->anchoredPosition(), size);
    }
}

void GridLayoutGroup::SetLayoutVertical() {
    const auto& children = rectChildren();
    const int n = static_cast<int>(children.size());
    // Also protects the clamps below, whose upper bound would fall under their lower bound of 1
    // with no children.
    if (n == 0) return;
    int cellCountX, cellCountY;
    CellCounts(cellCountX, cellCountY);
    const int cornerX = static_cast<int>(m_startCorner) % 2;
    const int cornerY = static_cast<int>(m_startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (m_startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // The block is cut to the cells in use so that alignment ignores empty ones: 2 children in
        // 4 fixed columns give actualX 2. cellsPerMainAxis stays 4, as it decides where lines
        // wrap.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, CeilDiv(n, cellsPerMainAxis));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, CeilDiv(n, cellsPerMainAxis));
    }
    const float requiredX = static_cast<float>(actualX) * m_cellSize.x + static_cast<float>(actualX - 1) * m_spacing.x;
    const float requiredY = static_cast<float>(actualY) * m_cellSize.y + static_cast<float>(actualY - 1) * m_spacing.y;
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < n; ++i) {
        int posX, posY;
        if (m_startAxis == Axis::Horizontal) {
            // With 3 cells per row, child 4 lands in column 1 of row 1, both counted from 0.
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors the index within the used block: with 3 columns, a right-hand corner sends
        // column 0 to 2 and leaves 1 in place.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        const float left = startX + (m_cellSize.x + m_spacing.x) * static_cast<float>(posX);
        const float top = startY + (m_cellSize.y + m_spacing.y) * static_cast<float>(posY);
        RectNode* child = children[static_cast<std::size_t>(i)];
        Drive(*child, kGridDrives);
        // 0 - top: the first row's y is 0, not -0 (which scripts print as "-0").
        child->SetLayout({0, 1}, {0, 1}, {0, 1}, {left, 0.0f - top}, m_cellSize);
    }
}

}  // namespace ardel::engine
