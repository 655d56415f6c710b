Shader "Fuzz/Self" {
Properties { _Tint ("t", Color) = (1,1,1,1) _R ("r", Range(0, 1)) = 0.5 _S ("s", 2D) = "" { TexGen SphereMap } }
SubShader { Tags { "Queue" = "Transparent+10" "IgnoreProjector" = "True" }
  UsePass "Fuzz/Base/BASE" GrabPass { "_Grab" } GrabPass { }
  Pass { Tags { "LightMode" = "ShadowCaster" } Color [_Tint] Material { Diffuse [_Tint] } Lighting On Offset -1.7, -1.7
    BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord } SetTexture [_S] { combine texture } }
}
SubShader { UsePass "Fuzz/Self/BASE" UsePass "NoSlash" UsePass "/BASE" }
SubShader { Pass { Tags { "LightMode" = "VertexLMRGBM" } Blend SrcColor OneMinusSrcColor } Pass { Fog { Mode Linear } } }
Dependency "Base" = "Fuzz/Other"
Fallback "Fuzz/Other"
}
