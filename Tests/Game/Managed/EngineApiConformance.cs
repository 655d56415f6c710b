// Every engine operation the game's scripts rely on, called by the engine
// assembly's name with arguments and results of the types the game uses, so
// that a missing or changed member breaks the build. Nothing here runs: the
// methods only have to compile. Keep<T> names the type a result must have.
using System;
using System.Collections;
using OrvexEngine;

static class EngineApiConformance
{
    static void Keep<T>(T value) {}

    static void Animations(Animation animation, AnimationState state, AnimationClip clip, string name)
    {
        Keep<AnimationClip>(animation.clip);
        animation.Stop();
        animation.Sample();
        Keep<bool>(animation.isPlaying);
        Keep<AnimationState>(animation[name]);
        Keep<bool>(animation.Play(name));
        animation.CrossFade(name, 0.25f, 4);
        animation.AddClip(clip, name);
        Keep<IEnumerator>(animation.GetEnumerator());
        state.enabled = true;
        Keep<float>(state.weight);
        state.weight = 1.0f;
        Keep<float>(state.time);
        state.time = 0.0f;
        state.normalizedTime = 0.5f;
        state.speed = 1.0f;
        Keep<bool>(state == animation[name]);
    }

    static void Applications(string levelName, string url)
    {
        Keep<int>(Application.loadedLevel);
        Keep<string>(Application.loadedLevelName);
        Application.LoadLevelNow(1);
        Application.LoadLevelNow(levelName);
        Keep<AsyncOperation>(Application.LoadLevelInBackground(levelName));
        AsyncOperation adding = Application.AddLevelInBackground(levelName);
        Keep<bool>(adding.isDone);
        Application.AddLevelNow(levelName);
        Keep<bool>(Application.isLoadingLevel);
        Keep<float>(Application.GetStreamProgressForLevel(levelName));
        Keep<bool>(Application.CanStreamedLevelBeLoaded(levelName));
        Keep<bool>(Application.isPlaying);
        Keep<bool>(Application.isEditor);
        Keep<bool>(Application.isWebPlayer);
        Keep<int>(Application.platform);
        Keep<string>(Application.absoluteURL);
        Application.CallPageFunction("pageFunction", levelName, 1);
        Application.OpenURL(url);
        Application.backgroundLoadingPriority = 0;
    }

    static void Audio(AudioSource source, AudioClip clip, Vector3 point)
    {
        Keep<float>(clip.length);
        Keep<bool>(clip.isReadyToPlay);
        Keep<float>(source.volume);
        source.volume = 0.5f;
        Keep<AudioClip>(source.clip);
        source.clip = clip;
        source.Play();
        source.Stop();
        source.PlayOneShot(clip, 0.5f);
        source.PlayOneShot(clip);
        AudioSource.PlayAtPoint(clip, point, 1.0f);
        source.loop = true;
        Keep<bool>(source.mute);
        source.mute = false;
    }

    static void Behaviours(Behaviour behaviour, MonoBehaviour script, IEnumerator routine, string method)
    {
        Keep<bool>(behaviour.enabled);
        behaviour.enabled = true;
        script.Invoke(method, 1.0f);
        script.InvokeRepeating(method, 1.0f, 0.5f);
        script.CancelInvoke();
        script.CancelInvoke(method);
        Keep<bool>(script.IsInvoking(method));
        Keep<Coroutine>(script.StartCoroutine(routine));
        Keep<Coroutine>(script.StartCoroutine(method));
        script.StopCoroutine(method);
        script.StopAllCoroutines();
        Keep<WaitForEndOfFrame>(new WaitForEndOfFrame());
    }

    static void Colliders(BoxCollider box, Collider collider, SphereCollider sphere, MeshCollider meshCollider,
                          Mesh mesh, Collision collision, RayLine ray, Vector3 v)
    {
        Keep<Bounds>(new Bounds(v, v));
        box.center = v;
        box.size = v;
        Keep<Vector3>(box.Extents);
        box.Extents = v;
        collider.enabled = true;
        Keep<bool>(collider.isTrigger);
        RaycastHit hit;
        Keep<bool>(collider.CastRay(ray, out hit, 1000.0f));
        Keep<Collider>(hit.Collider);
        Keep<Vector3>(hit.Point);
        Keep<GameObject>(collision.gameObject);
        Keep<Collider>(collision.collider);
        Keep<Vector3>(collision.contacts[0].point);
        Keep<float>(sphere.radius);
        sphere.radius = 1.0f;
        meshCollider.sharedMesh = mesh;
        meshCollider.convex = true;
        Keep<bool>(Physics.CastRay(ray, out hit));
        Keep<RaycastHit[]>(Physics.CastRayAll(ray, 50.0f, -1));
    }

    static void Cameras(Camera camera, Vector3 point, Rect rect)
    {
        Keep<float>(camera.GetFieldOfView());
        Keep<float>(camera.orthographicSize);
        camera.orthographic = true;
        camera.transparencySortMode = 2;
        Keep<bool>(camera.IsOrthographic());
        camera.aspect = 1.5f;
        camera.rect = rect;
        camera.pixelRect = rect;
        camera.ResetWorldToCameraMatrix();
        camera.ResetProjectionMatrix();
        camera.ResetAspect();
        Keep<Vector3>(camera.WorldToViewportPoint(point));
        Keep<Vector3>(camera.ViewportToWorldPoint(point));
        Keep<Vector3>(camera.ScreenToWorldPoint(point));
        Keep<RayLine>(camera.ScreenPointToRay(point));
        Keep<Camera>(Camera.main);
        Keep<Camera[]>(Camera.allCameras);
        Keep<Camera>(Camera.GetMainCamera());
    }

    static void Colors(Color a, Color b)
    {
        Keep<Color>(Color.Blend(a, b, 0.5f));
        Keep<Color>(Color.White);
        Keep<Color>(Color.Black);
        Keep<float>(a.Grayscale);
        Keep<bool>(a != b);
    }

    static void Components(Component component, Type type, string name, object value)
    {
        Keep<Transform>(component.transform);
        Keep<Rigidbody>(component.rigidbody);
        Keep<Camera>(component.camera);
        Keep<Animation>(component.animation);
        Keep<Renderer>(component.renderer);
        Keep<AudioSource>(component.audio);
        Keep<GUITexture>(component.guiTexture);
        Keep<Collider>(component.collider);
        Keep<ParticleEmitter>(component.particleEmitter);
        Keep<GameObject>(component.gameObject);
        Keep<Component>(component.GetComponent(type));
        Keep<Component>(component.GetComponentByName(name));
        Keep<Component[]>(component.ComponentsOfTypeInChildren(type));
        Keep<string>(component.tag);
        component.SendMessage(name, value, 1);
        component.BroadcastMessage(name, 1);
    }

    static void Logging(object message, OrvexEngine.Object context)
    {
        Debug.Write(message);
        Debug.Write(message, context);
        Debug.WriteError(message);
        Keep<bool>(Debug.isDebugBuild);
    }

    static void GameObjects(GameObject gameObject, Type type, string name, object value)
    {
        Keep<GameObject>(new GameObject(name));
        Keep<GameObject>(new GameObject(name, type));
        Keep<Transform>(gameObject.transform);
        Keep<Rigidbody>(gameObject.rigidbody);
        Keep<HingeJoint>(gameObject.hingeJoint);
        Keep<int>(gameObject.layer);
        Keep<bool>(gameObject.active);
        gameObject.active = true;
        gameObject.SetActiveRecursively(true);
        Keep<string>(gameObject.tag);
        Keep<bool>(gameObject.CompareTag(name));
        gameObject.SendMessage(name, value, 1);
        gameObject.SendMessage(name);
        gameObject.SendMessage(name, 1);
        gameObject.BroadcastMessage(name, value, 1);
        gameObject.BroadcastMessage(name, 1);
        Keep<Component>(gameObject.AddComponent(name));
        Keep<Component>(gameObject.AddComponentOfType(type));
        Keep<Component[]>(gameObject.ComponentsOfType(type));
    }

    static void Layouts(Vector2 scroll, bool on)
    {
        Keep<bool>(GUIAutoLayout.LayoutButton("text", GUIAutoLayout.FixedWidth(100.0f)));
        Keep<bool>(GUIAutoLayout.LayoutToggle(on, "text", GUIAutoLayout.FixedHeight(40.0f)));
        GUIAutoLayout.AddGap(8.0f);
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.EndRow();
        Keep<Vector2>(GUIAutoLayout.BeginScrollArea(scroll, GUIAutoLayout.FixedWidth(200.0f)));
        GUIAutoLayout.EndScrollArea();
        Keep<GUILayoutConstraint>(GUIAutoLayout.FixedWidth(1.0f));
        Keep<GUILayoutConstraint>(GUIAutoLayout.FixedHeight(1.0f));
    }

    static void GuiElements(GUIText text, GUITexture texture, Texture image)
    {
        text.text = "text";
        texture.texture = image;
        Keep<Rect>(texture.pixelInset);
    }

    static void Inputs(string button)
    {
        Keep<bool>(Input.GetButton(button));
        Keep<bool>(Input.GetButtonDown(button));
        Keep<bool>(Input.GetButtonUp(button));
        Keep<bool>(Input.GetKeyDown(KeyCode.Escape));
        Keep<bool>(Input.GetMouseButton(0));
        Keep<bool>(Input.GetMouseButtonDown(0));
        Keep<bool>(Input.GetMouseButtonUp(0));
        Input.ResetInputAxes();
        Keep<Vector3>(Input.mousePosition);
        Touch[] touches = Input.AllTouches;
        Keep<int>(touches[0].FingerId);
        Keep<Vector2>(touches[0].Position);
        Keep<TouchPhase>(touches[0].Phase);
        Keep<int>(Input.touchCount);
    }

    static void Joints(Joint joint, LineRenderer line, Vector3 point, Color color)
    {
        joint.breakForce = 100.0f;
        joint.breakTorque = 100.0f;
        line.SetWidth(0.1f, 0.2f);
        line.SetColors(color, color);
        line.SetVertexCount(2);
        line.SetPosition(0, point);
    }

    static void Materials(Material material, Material other, Color color, Vector2 offset)
    {
        material.color = color;
        Keep<Vector2>(material.mainTextureOffset);
        material.mainTextureOffset = offset;
        material.SetColor("_Color", color);
        material.SetTextureOffset("_MainTex", offset);
        material.SetTextureScale("_MainTex", offset);
        material.SetFloat("_Cutoff", 0.5f);
        material.Lerp(material, other, 0.5f);
        material.renderQueue = 3000;
    }

    static void Scalars(float f, int i)
    {
        Keep<float>(ScalarMath.Tangent(f));
        Keep<float>(ScalarMath.Absolute(f));
        Keep<float>(ScalarMath.Minimum(f, f));
        Keep<int>(ScalarMath.Minimum(i, i));
        Keep<float>(ScalarMath.Maximum(f, f));
        Keep<float>(ScalarMath.FloorOf(f));
        Keep<float>(ScalarMath.RoundOf(f));
        Keep<int>(ScalarMath.CeilingToInteger(f));
        Keep<int>(ScalarMath.FloorToInteger(f));
        Keep<int>(ScalarMath.RoundToInteger(f));
        Keep<float>(ScalarMath.SignOf(f));
        Keep<float>(ScalarMath.Clamp(f, 0.0f, 1.0f));
        Keep<int>(ScalarMath.Clamp(i, 0, 10));
        Keep<float>(ScalarMath.Blend(f, f, 0.5f));
        Keep<bool>(ScalarMath.NearlyEqual(f, f));
    }

    static void Matrices(Matrix4x4 m, Vector3 v)
    {
        Keep<Matrix4x4>(m.inverse);
        Keep<Matrix4x4>(m.transpose);
        Keep<Vector3>(m.TransformPoint(v));
        Keep<Vector3>(m.TransformDirection(v));
        Keep<Matrix4x4>(m * m);
    }

    static void Meshes(Mesh mesh, MeshFilter filter, Bounds bounds, int[] indices)
    {
        Mesh made = new Mesh();
        made.Clear();
        Keep<Vector3[]>(mesh.vertices);
        mesh.vertices = new Vector3[0];
        Keep<Vector3[]>(mesh.normals);
        mesh.normals = new Vector3[0];
        Keep<Vector4[]>(mesh.tangents);
        mesh.tangents = new Vector4[0];
        Keep<Vector2[]>(mesh.uv);
        mesh.uv = new Vector2[0];
        Keep<Vector2[]>(mesh.GetSecondUV());
        mesh.SetSecondUV(new Vector2[0]);
        mesh.bounds = bounds;
        Keep<Color[]>(mesh.colors);
        mesh.colors = new Color[0];
        mesh.RecalculateBounds();
        mesh.triangles = indices;
        Keep<int[]>(mesh.GetTriangles(0));
        Keep<int>(mesh.vertexCount);
        Keep<int>(mesh.subMeshCount);
        mesh.SetTriangleStrip(indices, 0);
        Keep<int[]>(mesh.GetTriangleStrip(0));
        Keep<Mesh>(filter.mesh);
        filter.mesh = made;
        Keep<Mesh>(filter.sharedMesh);
    }

    static void Objects(OrvexEngine.Object original, Type type, Vector3 position, Quaternion rotation)
    {
        Keep<OrvexEngine.Object>(OrvexEngine.Object.CloneObjectAt(original, position, rotation));
        Keep<OrvexEngine.Object>(OrvexEngine.Object.CloneObject(original));
        OrvexEngine.Object.Destroy(original, 1.0f);
        OrvexEngine.Object.Destroy(original);
        Keep<OrvexEngine.Object>(OrvexEngine.Object.FindFirstObjectOfType(type));
        Keep<string>(original.name);
        original.name = "name";
        OrvexEngine.Object.DontDestroyOnLoad(original);
        OrvexEngine.Object.DestroyObject(original);
        Keep<bool>(original);
        Keep<bool>(original == null);
        Keep<bool>(original != null);
    }

    static void Particles(ParticleEmitter emitter, ParticleSystem system, Color color)
    {
        emitter.emit = true;
        emitter.minEmission = 1.0f;
        emitter.maxEmission = 2.0f;
        emitter.EmitParticles();
        emitter.EmitParticles(10);
        Keep<Color>(system.startColor);
        system.startColor = color;
        system.Play();
        system.Play(false);
        system.Stop(true);
        system.Clear();
    }

    static void Preferences(string key)
    {
        PlayerPrefs.StoreInt(key, 1);
        Keep<int>(PlayerPrefs.GetInt(key, 0));
        Keep<int>(PlayerPrefs.GetInt(key));
        PlayerPrefs.StoreFloat(key, 1.0f);
        Keep<float>(PlayerPrefs.GetFloat(key, 0.0f));
        PlayerPrefs.StoreString(key, "text");
        Keep<string>(PlayerPrefs.GetString(key, "default"));
        Keep<string>(PlayerPrefs.GetString(key));
        Keep<bool>(PlayerPrefs.HasKey(key));
        PlayerPrefs.DeleteKey(key);
        PlayerPrefs.DeleteAll();
    }

    static void Rotations(Quaternion q, Vector3 v)
    {
        Keep<Quaternion>(Quaternion.Identity);
        Keep<Quaternion>(Quaternion.AngleAxis(90.0f, v));
        Keep<Quaternion>(Quaternion.LookRotation(v, v));
        Keep<Quaternion>(Quaternion.TurnTowards(q, q, 10.0f));
        Keep<Vector3>(q * v);
    }

    static void Randoms()
    {
        Keep<float>(OrvexEngine.Random.Range(0.0f, 1.0f));
        Keep<int>(OrvexEngine.Random.Range(0, 10));
        Keep<float>(OrvexEngine.Random.value);
        Keep<Vector3>(OrvexEngine.Random.onUnitSphere);
        Keep<Rect>(new Rect(0.0f, 0.0f, 10.0f, 10.0f));
    }

    static void Renderers(Renderer renderer, Material material, Color color, Type type)
    {
        Keep<bool>(renderer.enabled);
        renderer.enabled = true;
        Keep<Material>(renderer.material);
        renderer.material = material;
        Keep<Material>(renderer.sharedMaterial);
        Keep<Material[]>(renderer.sharedMaterials);
        Keep<Material[]>(renderer.materials);
        Keep<bool>(renderer.isVisible);
        Keep<Color>(RenderSettings.ambientLight);
        RenderSettings.ambientLight = color;
        Keep<OrvexEngine.Object[]>(Resources.LoadAll("path", type));
    }

    static void Bodies(Rigidbody body, Vector3 v)
    {
        Keep<Vector3>(body.velocity);
        body.velocity = v;
        Keep<float>(body.drag);
        body.drag = 0.5f;
        Keep<bool>(body.isKinematic);
        body.isKinematic = true;
        body.AddForce(v, 1);
        body.centerOfMass = v;
        body.detectCollisions = false;
    }

    static void Screens()
    {
        Keep<Resolution>(Screen.currentResolution);
        Keep<int>(Screen.width);
    }

    static void Social(SocialLeaderboard board)
    {
        SocialLocalUser user = SocialFacade.LocalUser;
        user.Authenticate(delegate(bool success) {});
        Keep<bool>(user.authenticated);
        SocialFacade.ReportProgress("achievement", 100.0, delegate(bool success) {});
        SocialFacade.LoadAchievements(delegate(SocialAchievement[] achievements) {});
        SocialFacade.ReportScore(1234L, "board", delegate(bool success) {});
        Keep<SocialLeaderboard>(SocialFacade.CreateLeaderboard());
        SocialFacade.ShowLeaderboardUI();
        board.LoadScores(delegate(bool success) {});
        Keep<string>(board.id);
        board.id = "board";
        board.range = new OrvexEngine.SocialPlatforms.Range(1, 10);
        SocialScore score = board.localUserScore;
        Keep<uint>(board.maxRange);
        Keep<SocialScore[]>(board.scores);
        Keep<string>(board.title);
        Keep<long>(score.value);
        Keep<int>(score.rank);
    }

    static void Times()
    {
        Keep<float>(Time.time);
        Keep<float>(Time.timeSinceLevelLoad);
        Keep<float>(Time.deltaTime);
        Keep<float>(Time.fixedDeltaTime);
        Keep<float>(Time.smoothDeltaTime);
        Time.timeScale = 1.0f;
        Keep<float>(Time.realtimeSinceStartup);
    }

    static void Transforms(Transform transform, Transform other, Vector3 v, Quaternion q, string name)
    {
        Keep<Vector3>(transform.Position);
        transform.Position = v;
        Keep<Vector3>(transform.LocalPosition);
        transform.LocalPosition = v;
        Keep<Vector3>(transform.WorldAxisY);
        Keep<Quaternion>(transform.Rotation);
        transform.Rotation = q;
        transform.LocalRotation = q;
        Keep<Vector3>(transform.LocalScale);
        transform.LocalScale = v;
        Keep<Transform>(transform.parent);
        transform.parent = other;
        Keep<Matrix4x4>(transform.WorldToLocalMatrix);
        Keep<Matrix4x4>(transform.LocalToWorldMatrix);
        transform.MoveBy(v);
        transform.MoveBy(v, TransformSpace.World);
        transform.MoveBy(1.0f, 2.0f, 3.0f);
        transform.RotateByEuler(v);
        transform.RotateByEuler(1.0f, 2.0f, 3.0f);
        transform.RotateAboutPoint(v, v, 45.0f);
        transform.DetachChildren();
        Keep<Transform>(transform.FindChild(name));
    }

    static void Vectors(Vector2 a, Vector2 b, Vector3 u, Vector3 v, float f)
    {
        Vector2 scaled2 = a;
        scaled2.ScaleInPlace(b);
        Keep<Vector2>(a + b);
        Keep<Vector2>(a - b);
        Keep<Vector2>(a * f);
        Keep<bool>(a != b);
        Keep<Vector3>(a);
        Keep<Vector3>(new Vector3(1.0f, 2.0f, 3.0f));
        Keep<Vector3>(Vector3.Blend(u, v, 0.5f));
        Keep<Vector3>(Vector3.StepTowards(u, v, f));
        Vector3 velocity = Vector3.Zero;
        Keep<Vector3>(Vector3.DampTowards(u, v, ref velocity, 0.3f, 100.0f));
        Vector3 scaled3 = u;
        scaled3.ScaleInPlace(v);
        Keep<Vector3>(Vector3.Cross(u, v));
        Keep<Vector3>(u.Normalized);
        Keep<Vector3>(Vector3.ProjectOnto(u, v));
        Keep<Vector3>(Vector3.RemoveComponentAlong(v, u));
        Keep<float>(Vector3.AngleBetween(u, v));
        Keep<Vector3>(Vector3.ClampLength(u, f));
        Keep<float>(u.Length);
        Keep<float>(u.LengthSquared);
        Keep<Vector3>(Vector3.Zero);
        Keep<Vector3>(Vector3.One);
        Keep<Vector3>(Vector3.AxisZ);
        Keep<Vector3>(Vector3.NegAxisZ);
        Keep<Vector3>(u + v);
        Keep<Vector3>(u - v);
        Keep<Vector3>(-u);
        Keep<Vector3>(u * f);
        Keep<bool>(u != v);
        Keep<Vector4>(new Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    }

    static void Web(string url, string text)
    {
        WebForm form = new WebForm();
        form.AddField("field", text);
        WWW fetching = new WWW(url);
        WWW posting = new WWW(url, form);
        Keep<string>(WWW.EscapeText(text));
        Keep<string>(WWW.UnescapeText(text));
        Keep<string>(fetching.Text);
        Keep<string>(posting.error);
        Keep<bool>(posting.isDone);
        Keep<int>(posting.size);
        Keep<byte[]>(posting.bytes);
    }
}
