/*
 * Implements ownership between components and a checked string list. Each component holds a
 * pointer to its owner while the owner holds it in a list, and insertion, removal and destruction
 * keep both sides in step. Free is the way to destroy one, since it runs BeforeDestruction first.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <stdexcept>

#include "vcl/SysUtils.h"

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

// By now the derived destructors have run, so those can still use the components they own. Leaving
// the owner's list keeps the owner from freeing this one again.
TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw Exception(Format("List index out of bounds (%d)", index));
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (AnsiCompareText(c->Name, name) == 0) return c;
  return nullptr;
}

// A component has one owner at most, so it leaves the old one first.
void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
}

// Unlinks without freeing; the caller becomes responsible for the component.
void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

// Each component is unlinked before it is freed, so its destructor doesn't call back into this
// list. Testing the list afresh each round tolerates destructors that free siblings.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    Free(last);
  }
}

void TComponent::Free(TComponent* component) {
  if (component == nullptr) return;
  component->BeforeDestruction();
  delete component;
}

// ---------------------------------------------------------------- TStringList

namespace {
void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) throw Exception(Format("List index out of bounds (%d)", index));
}
}  // namespace

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& value) {
  CheckIndex(index, Count());
  items_[static_cast<std::size_t>(index)] = value;
}

int TStringList::Add(const std::string& value) {
  items_.push_back(value);
  return Count() - 1;
}

// Unlike the other methods, this accepts an index equal to Count(), which appends.
void TStringList::Insert(int index, const std::string& value) {
  if (index < 0 || index > Count()) throw Exception(Format("List index out of bounds (%d)", index));
  items_.insert(items_.begin() + index, value);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(const std::string& value) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(items_[static_cast<std::size_t>(i)], value) == 0) return i;
  return -1;
}

// Stable: "b", "A", "a" becomes "A", "a", "b", keeping the order of items that differ only in
// case.
void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
  });
}

// The last line gets its CR LF too: "a", "b" gives "a\r\nb\r\n", and an empty list gives an empty
// string.
std::string TStringList::Text() const {
  std::string text;
  for (const auto& s : items_) text += s + "\r\n";
  return text;
}
