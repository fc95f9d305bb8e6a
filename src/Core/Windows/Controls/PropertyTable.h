#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Property.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"
#include "Core/Windows/Controls/PropertyHost.h"
#include "Core/Windows/SubClassWindow.h"
#include "Core/Windows/Window.h"

#include <cstdint>

namespace Platform::Paint
{
class Canvas;
}

namespace Core::Windows
{
class DragAndDrop;
}

namespace Core::Windows::Controls
{

class PropertyTable;

// A column of a property table: caption and width at 96 DPI.
class PropertyTableColumn : public Core::Destructable
{
public:
    PropertyTableColumn(const Types::String& caption, int width) : caption(caption), width(width) {}

    Types::String caption;
    int width;
};

// One row of a property table: an object of the owner that tells which property sits in which column. A row that
// registers itself as the handler of its properties has the table repaint or re-sort when they change.
class PropertyTableRow : public Core::Destructable, public Types::PropertyHandler
{
public:
    virtual void GetIdentifier(Types::Uuid& identifier) const = 0;
    // The property in a column, or null.
    virtual Types::Property* GetProperty(int column) = 0;
    // Whether the cell may be edited while several rows are selected; the base says no.
    virtual bool CanEditSelection(int column);
    // The row became selected, or lost the selection (list-view item states before and after).
    virtual void OnSelected(unsigned oldState, unsigned newState);
    virtual void OnDeselected(unsigned oldState, unsigned newState);
    // A drag of this row, or null when it cannot be dragged (the base).
    virtual DragAndDrop* CreateDragAndDrop();
    // The width the column's value needs: its property's MeasureValue, 0 without property.
    virtual int MeasureColumn(const PaintContext& context, int column, int height);
    // Draws every column of the row (native rectangle, right and bottom outside).
    virtual void Draw(Platform::Paint::Canvas& canvas, const Platform::Paint::Rect& rect, bool selected, bool focused);

    // A change of a property's read-only state repaints the row; a change of value repaints it, or re-sorts the
    // table when the property is the row's property in the column the table is sorted by.
    void PropertyReadOnlyChanged(Types::Property& property) override;
    void PropertyLayoutChanged(Types::Property& property) override;
    void PropertyChanged(Types::Property& property) override;

    // Set when the row is added; the index follows the row's place in the list view.
    PropertyTable* table = nullptr;
    int index = -1;
};

// The owner of a property table.
class PropertyTableHandler
{
public:
    virtual ~PropertyTableHandler() = default;
    // Once per burst of selection changes.
    virtual void OnSelectionChanged(PropertyTable* table) = 0;
    // A cell was edited while several rows were selected: the owner may carry the value over to the others.
    virtual void OnSelectionEdited(PropertyTable* table, PropertyTableRow* row, int column) = 0;
    // A context menu was asked for over the list view (screen point).
    virtual void OnTableContextMenu(PropertyTable* table, WindowHandle listView, Types::Composite::Vector2i point) = 0;
};

// Rows of typed properties in a report list view with sortable columns, one property per cell. A cell is edited in
// place by its property, with the table as the editor's host; Left and Right move the current column.
class PropertyTable : public PropertyHost
{
public:
    // The native list view inside the table window.
    class ListView : public SubClassWindow
    {
    public:
        explicit ListView(PropertyTable& table) : table(table) {}
        std::intptr_t WindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

        PropertyTable& table;
    };

    static constexpr std::uintptr_t ListViewId = 100;

    // A child window holding the list view; null when it cannot be made.
    static PropertyTable* Create(WindowHandle parent, PropertyTableHandler* handler);

    // Makes the native columns match: their captions and their widths for the table's DPI. The first native
    // column always stays. Sorting is reset.
    void SetColumns(const Types::Collections::PtrArrayList<PropertyTableColumn>& columns, bool sortable);
    // Takes the row over and appends it; outside a batch the table is sorted again when it is sorted.
    void AddRow(PropertyTableRow* row);
    // A batch of rows is sorted once, at its end.
    void BeginAddingRows();
    void EndAddingRows();
    // Ends an open edit and deletes every row.
    void Clear();
    // The first row, in the order added, that is selected; null when none is.
    PropertyTableRow* GetSelectedRow() const;
    // Whether the row's list-view item is in the selected state.
    bool IsRowSelected(const PropertyTableRow* row) const;
    // Selects the rows whose (not nil) identifier is listed and no others; the focus stays.
    void SelectRows(const Types::Collections::ValBuffer<Types::Uuid>& identifiers);
    // Selects and focuses the row alone and scrolls it fully into view.
    void SelectRow(PropertyTableRow* row);
    // Sorts the rows by a column, ascending (ignored when the table is not sortable).
    void SortByColumn(int column);
    // Edits the focused row at the current column.
    void EditSelectedRow();
    // Edits a cell: nothing without property, for a read-only one, or, with other than one row selected, when the
    // row does not allow it.
    void EditCell(PropertyTableRow* row, int column);
    // Scrolls sideways so that the current column is visible.
    void ScrollToEditColumn();
    // The ascending-sort arrow on that column's header item and on no other.
    void SetSortIndicator(int column);

    void OnInlineEditEnded(Types::Property& property) override;

    ListView* GetListView() const { return listView; }
    const Types::Collections::PtrArrayList<PropertyTableRow>& GetRows() const { return rows; }
    unsigned GetColumnCount() const { return columnCount; }
    int GetCurrentColumn() const { return currentColumn; }
    int GetSortColumn() const { return sortColumn; }
    bool IsSortable() const { return sortable; }
    unsigned GetDpiOfColumns() const { return dpi; }
    PropertyTableRow* GetEditingRow() const { return editingRow; }
    Types::Property* GetEditingProperty() const { return editingProperty; }
    // The native width of a column (0 beyond the columns).
    int GetColumnWidth(int column) const;
    int GetSelectedCount() const;

    bool OnCreate(WindowHandle& window) override;
    void OnDestroy(WindowHandle& window) override;
    std::intptr_t DefaultWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    explicit PropertyTable(PropertyTableHandler* handler) : handler(handler) {}
    std::intptr_t OnNotify(std::intptr_t lParam);
    SubClassWindow* GetHostedControl() const override { return listView; }
    void EndEdit() override;
    void MoveCurrentColumn(int column);
    void FitColumn(int column);
    void RepaintRow(int index);
    PropertyTableRow* RowAt(int index) const;
    int ComputeItemHeight() const;
    void ApplyFont();

    PropertyTableHandler* handler;
    unsigned dpi = 96;
    ListView* listView = nullptr;
    unsigned columnCount = 0;
    bool sortable = false;
    int sortColumn = -1;
    bool resortRequested = false;
    bool addingInBatch = false;
    bool sortPending = false;
    Types::Collections::PtrArrayList<PropertyTableRow> rows;
    bool selectionChanged = false;
    int currentColumn = 0;
    PropertyTableRow* editingRow = nullptr;
    Types::Property* editingProperty = nullptr;

    friend class PropertyTableRow;
};

} // namespace Core::Windows::Controls
