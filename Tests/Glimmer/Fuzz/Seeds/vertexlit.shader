Shader "Seeds/VertexLit" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecularColor ("Specular Color", Color) = (1,1,1,0.5)
	_Shininess ("Shininess", Range (0.01, 1)) = 0.7
	_MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap Matrix [_Rot] LightmapMode }
	_Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect }
	_Foo ("Foo", Float) = (1,2,3)
	_Bar ("Bar", Float) = -.5
	_Vec ("Vec", Vector) = (0,0,0,0)
}
Category {
	Tags { "Queue" = "Geometry" RenderType = Opaque }
	LOD 100
	Cull Back ZWrite On ZTest LEqual
	SubShader {
		Tags { "Queue" = "Transparent" }
		Pass {
			Name "BASE"
			Tags { "LightMode" = "Vertex" }
			Material {
				Diffuse [_Color]
				Ambient [_Color]
				Shininess [_Shininess]
				Specular [_SpecularColor]
				Emission (0,0,0,1)
			}
			Lighting On
			SeparateSpecular On
			ColorMaterial AmbientAndDiffuse
			Fog { Mode Exp2 Color (0.5,0.5,0.5,1) Density 0.1 Range 1, [_FogEnd] }
			Blend SrcAlpha OneMinusSrcAlpha, One Zero
			BlendOp Add, Max
			AlphaTest Greater [_Cutoff]
			ColorMask RGB
			Offset -1, -1
			BindChannels { Bind "Vertex", vertex Bind "normal", normal Bind "texcoord", texcoord0 Bind "Color", ATTR3 }
			SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary Double, texture * constant }
			SetTexture [_Cube] { Matrix [_Rot] Combine texture lerp(previous alpha) previous, One - previous }
			SetTexture [_Detail] { Combine previous * texture + constant alpha Quad }
			SetTexture [_Last]
		}
		UsePass "Other/SHADOWCASTER"
		GrabPass { "_GrabTexture" Name "grab" Tags { "LightMode" = "Always" } }
	}
}
SubShader { Pass { Blend Off Cull Off ZTest Off ColorMask 0 AlphaToMask True } }
Fallback "VertexLit", 1
Dependency "BaseMap" = "Diffuse"
}
