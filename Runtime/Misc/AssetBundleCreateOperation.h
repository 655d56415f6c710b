#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Misc/AsyncOperation.h"

// An operation that makes an asset bundle (from memory or a download). Once
// done it keeps the instance ID of the bundle it made, which scripts read
// through their AssetBundleCreateRequest handle.
class AssetBundleCreateOperation : public AsyncOperation
{
public:
    // 0 while no bundle was made.
    virtual InstanceID GetAssetBundleInstanceID() const = 0;
};
