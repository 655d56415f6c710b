#pragma once

// The root view controller: the autorotation answers from the screen
// manager's requested orientation R and allowed mask, and the work around a
// system rotation (notifications, animations, surface rebuild). Two variants:
// before iOS 6 the system asks ShouldAutorotateToInterfaceOrientation, from
// iOS 6 on ShouldAutorotate and SupportedInterfaceOrientations.

class ViewRecord;

class OrvexViewController
{
public:
    virtual ~OrvexViewController();

    ViewRecord* GetView() const { return m_View; }
    void SetView(ViewRecord* view) { m_View = view; }
    bool GetWantsFullScreenLayout() const { return m_WantsFullScreenLayout; }
    void SetWantsFullScreenLayout(bool wants) { m_WantsFullScreenLayout = wants; }
    // The controller's interface orientation, 1-4.
    int GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }

    // Which variant answers: true for the iOS 6 one.
    virtual bool IsIOS6() const = 0;
    // R 5: the orientation's bit is allowed; else it converts to R.
    bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation) const;
    // R is 5.
    bool ShouldAutorotate() const;
    // 2, 4, 8 and 16 for the allowed bits 1, 2, 4 and 8.
    int SupportedInterfaceOrientations() const;

    // Modal presentation, one presented controller at a time (not owned): a
    // second presentation while one is shown is refused.
    bool PresentModalController(void* controller);
    void DismissModalController() { m_PresentedController = nullptr; }
    void* GetPresentedController() const { return m_PresentedController; }

    void WillRotateToInterfaceOrientation(int interfaceOrientation, double duration);
    void DidRotateFromInterfaceOrientation(int previousInterfaceOrientation);

private:
    ViewRecord* m_View = nullptr;
    bool m_WantsFullScreenLayout = false;
    int m_InterfaceOrientation = 1;
    void* m_PresentedController = nullptr;
};

class OrvexViewController_preIOS6 : public OrvexViewController
{
public:
    bool IsIOS6() const override { return false; }
};

class OrvexViewController_IOS6 : public OrvexViewController
{
public:
    bool IsIOS6() const override { return true; }
};

// The autorotation answers every shell controller gives (the main
// controller's and the movie controllers'): R 5 allows the orientation's bit,
// else the orientation must convert to R; rotation on its own only with R 5;
// the supported mask from the allowed bits.
bool AutorotationAllows(int interfaceOrientation);
bool AutorotationEnabled();
int AutorotationSupportedMask();

// Asks the root controller about a device turn as the system does, and runs
// its will- and did-rotate callbacks when it agrees. Returns whether it turned.
bool InjectDeviceRotation(OrvexViewController& controller, int interfaceOrientation);
