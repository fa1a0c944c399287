#pragma once
// Lays the children out in a grid of equal cells, filling along the start
// axis from the start corner: horizontal fills a row before starting the
// next, vertical a column. The constraint fixes the number of columns or
// rows (constraintCount); flexible fits as many cells per row (column) as
// the rect's width (height) holds. A grid smaller than the rect sits in it by
// the child alignment.
//
// Each child gets anchors (0, 1) and pivot (0, 1): its anchored position is
// then the offset of its top-left corner from the group's top-left corner
// (x right, y up, so rows below the first have negative y), and its size is
// the cell size. That offset is the child's top-left corner in the group's
// own local space whenever the group's pivot is its top-left corner, and its
// x is whenever the pivot's x is 0; code that moves the children itself with
// the grid disabled (a recycling list) relies on this.
#include "engine/ui/layout_group.h"

namespace ardel::engine {

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return m_startCorner; }
    void SetStartCorner(Corner c);
    Axis startAxis() const { return m_startAxis; }
    void SetStartAxis(Axis a);
    Vector2 cellSize() const { return m_cellSize; }
    void SetCellSize(Vector2 v) { Set(m_cellSize, v); }
    Vector2 spacing() const { return m_spacing; }
    void SetSpacing(Vector2 v) { Set(m_spacing, v); }
    Constraint constraint() const { return m_constraint; }
    void SetConstraint(Constraint c);
    int constraintCount() const { return m_constraintCount; }
    // At least 1.
    void SetConstraintCount(int n);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    // Cells per row and per column that the rect holds (flexible) or the constraint gives.
    void CellCounts(int& x, int& y) const;

    Corner m_startCorner = Corner::UpperLeft;
    Axis m_startAxis = Axis::Horizontal;
    Vector2 m_cellSize{100, 100};
    Vector2 m_spacing{0, 0};
    Constraint m_constraint = Constraint::Flexible;
    int m_constraintCount = 2;
};

}  // namespace ardel::engine
