/*
 * Gives a window control an accessibility object that wraps the system's standard IAccessible for
 * its client area. answer_accessible_object creates the standard object, wraps it with the
 * caller's facts and returns it through LresultFromObject. The wrapper answers the control's own
 * name, description, value and role from the facts when they hold something. It passes every other
 * call, and every question about a child, to the standard object, which it releases when its own
 * count reaches zero.
 */
#include "win/accessible_object.h"

#include <oleacc.h>

#include <atomic>
#include <utility>

namespace pagora {
namespace {

// Defined here: the one that mingw-w64's libraries bring did not match the
// system's under Wine.
constexpr IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Only CHILDID_SELF held as VT_I4 takes the facts; any child id goes to the standard object.
bool is_self(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Copies the text into a new BSTR owned by the caller; a null out pointer gives E_POINTER, and a
// failed allocation gives E_OUTOFMEMORY.
HRESULT give_text(const std::wstring& text, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, with the facts laid over it; every
// question the facts do not answer goes to the system's object.
class AccessibleObject final : public IAccessible {
public:
    // Takes over the caller's one reference to standard, which the destructor releases.
    AccessibleObject(HWND control, IAccessible* standard, AccessibleFacts facts)
        : control_(control), standard_(standard), facts_(std::move(facts))
    {
    }
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object) return E_POINTER;
        // IUnknown and IDispatch both map to the IAccessible pointer; any other interface is
        // refused, even one the standard object has.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) || IsEqualIID(id, accessible_interface)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The atomic count keeps AddRef and Release exact when they come from different threads.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        // The destructor is private, so only Release deletes; the count is read before the delete
        // and returned afterwards.
        if (left == 0) delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override
    {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception, argument);
    }

    // IAccessible: the facts
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // An empty name in the facts leaves the standard object's name.
        if (is_self(child) && !facts_.name.empty()) return give_text(facts_.name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        // The description and value callbacks run only while IsWindow confirms the control still
        // exists; otherwise the standard object answers.
        if (is_self(child) && facts_.description && IsWindow(control_)) {
            const std::wstring text = facts_.description();
            // An empty description answers S_FALSE with a null string, not an empty BSTR.
            if (text.empty()) {
                if (description) *description = nullptr;
                return S_FALSE;
            }
            return give_text(text, description);
        }
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        // Unlike the description, the value is given even when it is empty.
        if (is_self(child) && facts_.value && IsWindow(control_)) return give_text(facts_.value(), value);
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        // A role of 0 means the facts set no role.
        if (is_self(child) && facts_.role != 0) {
            if (!role) return E_POINTER;
            VariantInit(role);
            role->vt = VT_I4;
            role->lVal = facts_.role;
            return S_OK;
        }
        return standard_->get_accRole(child, role);
    }

    // IAccessible: the system's
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override
    {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    // Releases the reference taken from CreateStdAccessibleObject.
    ~AccessibleObject() { standard_->Release(); }

    HWND control_;
    IAccessible* standard_;
    AccessibleFacts facts_;
    // Starts at 1 for the creator's reference, which answer_accessible_object gives up after
    // handing the object on.
    std::atomic<ULONG> references_{1};
};

} // namespace

LRESULT answer_accessible_object(HWND control, WPARAM w, LPARAM l, const AccessibleFacts& facts)
{
    // The low 32 bits are read as signed, so the negative OBJID_CLIENT matches even when LPARAM is
    // 64-bit. Any other object id gets 0.
    if (static_cast<LONG>(static_cast<DWORD>(l)) != OBJID_CLIENT) return 0;
    IAccessible* standard = nullptr;
    // A failed call or a null standard object gives 0.
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, accessible_interface,
                                         reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    auto* object = new AccessibleObject(control, standard, facts);
    const LRESULT answer = LresultFromObject(accessible_interface, w, object);
    object->Release(); // the answer holds its own reference
    // A failed LresultFromObject is answered with 0, the same as having no object.
    return FAILED(answer) ? 0 : answer;
}

} // namespace pagora
