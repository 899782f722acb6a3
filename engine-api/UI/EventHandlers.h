/*
 * Declares the event interfaces from one macro list, so that the C++ classes and their script
 * registration come from the same rows. Each user of the list passes in a row macro taking four
 * arguments, picks the ones it needs and undefines its macro afterwards. Adding a row therefore
 * adds both a class here and a registered interface, and needs a matching dispatch function
 * wherever the fourth column is used.
 */
#pragma once

// The handler interfaces UI components implement to receive events, one
// operation each. Every one extends the marker IUIEventHandler virtually,
// so a component that handles several kinds is still one handler.

#include "engine-api/UI/EventData.h"

namespace ZazavEngine::EventSystems
{
// A forward declaration is enough, because the interfaces only take pointers to the event data.
class PointerEventData;

// The common base of the handler interfaces. Virtual inheritance below gives a component with,
// say, both the down and the up handler a single marker subobject, so converting it to
// IUIEventHandler stays unambiguous.
class IUIEventHandler
{
public:
    // The virtual destructor also makes the type polymorphic, which dynamic_cast from this marker
    // relies on.
    virtual ~IUIEventHandler() = default;
};

// The rows of the dispatcher's tables, in order: interface, operation,
// event data, dispatch function.
#define ZZ_UI_EVENT_HANDLERS(ROW)                                                                                      \
    ROW(IPointerEnterHandler, OnPointerEnter, PointerEventData, dispatchPointerEnter)                                  \
    ROW(IPointerExitHandler, OnPointerExit, PointerEventData, dispatchPointerExit)                                     \
    ROW(IPointerDownHandler, OnPointerDown, PointerEventData, dispatchPointerDown)                                     \
    ROW(IPointerUpHandler, OnPointerUp, PointerEventData, dispatchPointerUp)                                           \
    ROW(IPointerClickHandler, OnPointerClick, PointerEventData, dispatchPointerClick)                                  \
    ROW(IDragCandidateHandler, OnDragCandidate, PointerEventData, dispatchDragCandidate)                               \
    ROW(IBeginDragHandler, OnBeginDrag, PointerEventData, dispatchBeginDrag)                                           \
    ROW(IDragHandler, OnDrag, PointerEventData, dispatchDrag)                                                          \
    ROW(IEndDragHandler, OnEndDrag, PointerEventData, dispatchEndDrag)                                                 \
    ROW(IDropHandler, OnDrop, PointerEventData, dispatchDrop)                                                          \
    ROW(IScrollHandler, OnScroll, PointerEventData, dispatchScroll)                                                    \
    ROW(ISelectedUpdateHandler, OnSelectedUpdate, BaseEventData, dispatchSelectedUpdate)                               \
    ROW(ISelectHandler, OnSelect, BaseEventData, dispatchSelect)                                                       \
    ROW(IDeselectHandler, OnDeselect, BaseEventData, dispatchDeselect)                                                 \
    ROW(IMoveHandler, OnMove, AxisEventData, dispatchMove)                                                             \
    ROW(ISubmitHandler, OnSubmit, BaseEventData, dispatchSubmit)                                                       \
    ROW(ICancelHandler, OnCancel, BaseEventData, dispatchCancel)

// Turns a row into an abstract class with one pure virtual method. The row for IMoveHandler, for
// example, gives a class whose method is OnMove(AxisEventData* eventData). The Dispatch argument
// is accepted only to fit the row shape and is not used here.
#define ZZ_UI_DECLARE_HANDLER(Interface, Operation, Data, Dispatch)                                                    \
    class Interface : public virtual IUIEventHandler                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        virtual void Operation(Data* eventData) = 0;                                                                   \
    };
// Event data types named in the rows must be declared before this point.
ZZ_UI_EVENT_HANDLERS(ZZ_UI_DECLARE_HANDLER)
#undef ZZ_UI_DECLARE_HANDLER

void RegisterEventHandlers(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
