#include "store/core/setting_data_item.h"

#include <cstring>

#include "store/core/pointer_vector.h"

namespace SASM {

namespace {

// The interned copy of `name` when there is one; otherwise a copy.
SimpleString NameFor(const SimpleString& name) {
  return name.IsInterned() ? name : SimpleString::SharedOrCopy(name.mString);
}

}  // namespace

SettingDataItem::SettingDataItem() : mType(kSettingsDataTypeNumber) {
  memset(&mData, 0, sizeof(mData));
}

SettingDataItem::SettingDataItem(const SimpleString& name, _SettingsDataType type, const void* data)
    : mName(NameFor(name)), mType(type) {
  memset(&mData, 0, sizeof(mData));
  SetData(type, data);
}

SettingDataItem::SettingDataItem(const SettingDataItem& other)
    : mName(NameFor(other.mName)), mType(other.mType) {
  memset(&mData, 0, sizeof(mData));
  switch (other.mType) {
    case kSettingsDataTypeNumber:
      SetData(other.mType, &other.mData.number);
      break;
    case kSettingsDataTypeBoolean:
      SetData(other.mType, &other.mData.boolean);
      break;
    case kSettingsDataTypeString:
      if (other.mData.string != nullptr) SetData(other.mType, other.mData.string);
      break;
    case kSettingsDataTypeArray:
      if (other.mData.array != nullptr) SetData(other.mType, other.mData.array);
      break;
  }
}

SettingDataItem& SettingDataItem::operator=(const SettingDataItem& other) {
  if (this == &other) return *this;
  // Copy first: `other` may live inside the array this item is about to
  // release.
  SettingDataItem copy(other);
  ReleaseData();
  mName = copy.mName;
  mType = copy.mType;
  mData = copy.mData;
  // The copy's heap value now belongs to this item.
  copy.mType = kSettingsDataTypeNumber;
  return *this;
}

SettingDataItem::~SettingDataItem() { ReleaseData(); }

void SettingDataItem::ReleaseData() {
  if (mType == kSettingsDataTypeString) {
    delete mData.string;
  } else if (mType == kSettingsDataTypeArray) {
    delete mData.array;
  }
  memset(&mData, 0, sizeof(mData));
}

void SettingDataItem::SetData(_SettingsDataType type, const void* data) {
  switch (type) {
    case kSettingsDataTypeNumber:
      memcpy(&mData.number, data, sizeof(double));
      break;
    case kSettingsDataTypeBoolean:
      // The byte as it is: a bool from the caller is 0 or 1 already.
      memcpy(&mData.boolean, data, 1);
      break;
    case kSettingsDataTypeString:
      mData.string = new SimpleString(*static_cast<const SimpleString*>(data));
      break;
    case kSettingsDataTypeArray: {
      const SDIVector* source = static_cast<const SDIVector*>(data);
      SDIVector* copy = new SDIVector;
      // An element whose slot cannot be allocated is left out; the rest is
      // still copied.
      for (uint32_t i = 0; i < source->mCount; ++i) copy->addElement(source->mElements[i]);
      mData.array = copy;
      break;
    }
  }
}

}  // namespace SASM
