Shader "Seeds/Programs" {
SubShader {
	Pass {
		Program "vp" {
			SubProgram "opengl " { Keywords { "SPOT" "LIGHTMAP_ON" }
				Bind "vertex" Vertex
				Bind "texcoord1" TexCoord0
				Matrix 0 [glstate_matrix_mvp]
				Vector 4 [_MainTex_ST]
				Float 5 [_Cutoff]
				"!!GLSL
void main() {}"
			}
			SubProgram "gles " { Keywords { "POINT" }
				Bind "vertex" ATTR0
				ConstBuffer "$Globals" 64
				Matrix 0 [_Object2World] 3
				Vector 16 [_Color]
				BindCB "$Globals" 0
				SetTexture 0 [_MainTex] 2D
				SetTexture [_BumpMap] 2D
				"!!GLES"
			}
			SubProgram "glesdesktop " { "desktop" }
			SubProgram { "unnamed" }
		}
		Program "fp" {
			SubProgram "gles " { SetTexture 0 [_MainTex] 2D Float 0 [_X] "frag" }
		}
	}
}
}
