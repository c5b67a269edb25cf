#pragma once
// The nine master-data routes: one table (path, model, published texts) and
// the one controller step they share. The step reads the body (content type
// "application/json", or none), parses it as the route's list or object,
// marks the terminal as driven by the integration once the body was parsed,
// runs the upload and answers 200 without a body, or 500 {"message": "erro: "
// + the failure's message} for any failure of those steps. Connection thread;
// the upload opens its own connection.
#include <functional>
#include <vector>

#include "webservice/GravacaoCadastros.h"
#include "webservice/RespostasIntegracao.h"
#include "webservice/RotasVenda.h"

namespace Kestro::PDV::IntegracaoWS {

enum class TRotaCadastro { Cliente, Contador, Empresa, Finalizadora, Unidade, Usuario, Produto, DAV, PreVenda };

struct TDescricaoRotaCadastro {
    TRotaCadastro Rota;
    const char* Caminho; // after "/api"
    bool Lista;          // an array of the model (else one object)
    const char* Modelo;  // definition of the published description
    const char* Tag;
    const char* Resumo;
    const char* NomeCorpo;
    const char* DescricaoCorpo;
    const char* Resposta200;
    const char* Resposta500;
    // The text the success answer would carry as its reason phrase (the HTTP
    // library writes the status code's standard phrase: "200 OK").
    const char* Motivo;
};

[[nodiscard]] const std::vector<TDescricaoRotaCadastro>& RotasCadastro();

// The JSON of a request body: EJsonModelo "Body ContentType "<type>" not
// supported" for a media type other than application/json (none given
// included: "<type>" is then empty), "Body is not a valid JSON (the body is
// empty)", or the parser's message; a lone UTF-16 surrogate escape is refused
// as invalid UTF-8 is ("Body is not a valid JSON: invalid UTF8 string
// (posicao N)"), without the text.
[[nodiscard]] QJsonDocument LerCorpoJson(const TRequisicaoHTTP& requisicao);

struct TContextoCadastro {
    TDependenciasGravacao Gravacao;
    std::function<void()> BloquearComandos;
};

[[nodiscard]] TRespostaHTTP AtualizarCadastro(TRotaCadastro rota, const TRequisicaoHTTP& requisicao,
                                              const TContextoCadastro& contexto);

} // namespace Kestro::PDV::IntegracaoWS
