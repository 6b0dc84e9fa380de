vertex V { void main() { gl_Position = ScreenToClip(vec4(0.0)); } }
fragment F { void main() { FragColor = vec4(1.0); } }
technique A { pass P { VertexProgram = V; FragmentProgram = F; DepthBias = -0.001; StencilPass = IncrSat; } }
technique B { pass P { VertexProgram = V; FragmentProgram = F; } pass Q { VertexProgram = V; FragmentProgram = F; FillMode = Wireframe; } }
