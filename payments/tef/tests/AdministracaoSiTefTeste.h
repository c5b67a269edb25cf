#pragma once
// What the SiTef administration tests share: the request of terminal 3 over
// the fixture's route, a stored answer with or without copies, the
// simulator's scripts of the administrative menu (a reprint that asks for no
// confirmation, a reversal at the acquirer that does), and the journal, the
// print store and the copy print over the fixture's database.
#include <QJsonArray>

#include "foundation/core/Identificador.h"
#include "payments/tef/AdaptadoresAdministracaoSiTefKac.h"
#include "payments/tef/AdministracaoSiTef.h"
#include "payments/tef/ImpressaoAdministrativaSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

namespace Kestro::PDV::TEF::Teste {

using Kestro::Teste::CampoCliSiTef;

inline TPedidoAdministracaoSiTef PedidoAdministrativo(const TConfiguracaoSessaoSiTef& config,
                                                      const QString& id = Kestro::NovoIdentificador(),
                                                      int terminal = Vendas::Teste::Terminal) {
    return {id, config.CNPJ, config.Assinatura(), terminal, 7};
}

inline TRespostaAdministracaoSiTef RespostaAdministrativa(bool confirmar, bool vias = true) {
    TRespostaAdministracaoSiTef r;
    r.Sucesso = true;
    r.ExigeConfirmacao = confirmar;
    r.Rede = QStringLiteral("REDE");
    r.NSU = QStringLiteral("000900");
    r.Documento = QStringLiteral("260320101530123");
    r.Conteudo = QStringLiteral(R"({"origem":"KAC_SITEF_ADMIN","versao":3,"data_documento":"20260320101530"})");
    if (vias) {
        r.ViaCliente = QStringLiteral("ADMINISTRATIVO\nVIA CLIENTE");
        r.ViaLoja = QStringLiteral("ADMINISTRATIVO\nVIA LOJA");
    }
    return r;
}

// The menu's reprint: both copies handed back, nothing to confirm.
inline QJsonObject RoteiroReimpressaoAdministrativa() {
    const QJsonObject via = CampoCliSiTef(121, QStringLiteral("REIMPRESSAO\nVIA CLIENTE"));
    return QJsonObject{
        {QStringLiteral("funcao"), 110},
        {QStringLiteral("registrar"), false},
        {QStringLiteral("trocas"), QJsonArray{via, CampoCliSiTef(122, QStringLiteral("REIMPRESSAO\nVIA LOJA"))}},
        {QStringLiteral("final"), 0}};
}

// A reversal made at the menu: the library hands out its NSU (field 133)
// (after both copies) and keeps it pending until FinalizaFuncaoSiTefInterativo confirms it.
inline QJsonObject RoteiroEstornoAdministrativo() {
    const QJsonObject nsu = CampoCliSiTef(133, QStringLiteral("SITEFADM000900"));
    const QJsonObject momento = CampoCliSiTef(105, QStringLiteral("20260320101600"));
    return QJsonObject{
        {QStringLiteral("funcao"), 110},
        {QStringLiteral("trocas"),
         QJsonArray{momento, CampoCliSiTef(156, QStringLiteral("REDE")), CampoCliSiTef(134, QStringLiteral("000900")),
                    CampoCliSiTef(135, QStringLiteral("EST777")), CampoCliSiTef(516, QStringLiteral("000123")),
                    CampoCliSiTef(515, QStringLiteral("20032026")), CampoCliSiTef(110, QStringLiteral("0200")),
                    CampoCliSiTef(121, QStringLiteral("CANCELAMENTO\nVIA CLIENTE")),
                    CampoCliSiTef(122, QStringLiteral("CANCELAMENTO\nVIA LOJA")), nsu}},
        {QStringLiteral("final"), 0}};
}

// A journal that passes every step to another: a test overrides the step it marks or breaks.
class TDiarioDelegado : public IRegistroAdministracaoSiTef {
public:
    explicit TDiarioDelegado(std::shared_ptr<IRegistroAdministracaoSiTef> d) : D(std::move(d)) {}
    TAdministracaoSiTef Solicitar(const TPedidoAdministracaoSiTef& p) override { return D->Solicitar(p); }
    TAdministracaoSiTef Iniciar(const TPedidoAdministracaoSiTef& p) override { return D->Iniciar(p); }
    TAdministracaoSiTef GravarResposta(const TPedidoAdministracaoSiTef& p,
                                       const TRespostaAdministracaoSiTef& r) override {
        return D->GravarResposta(p, r);
    }
    void IniciarConfirmacao(const TPedidoAdministracaoSiTef& p) override { D->IniciarConfirmacao(p); }
    TAdministracaoSiTef RegistrarConfirmacaoEnviada(const TPedidoAdministracaoSiTef& p) override {
        return D->RegistrarConfirmacaoEnviada(p);
    }
    TAdministracaoSiTef Concluir(const TPedidoAdministracaoSiTef& p) override { return D->Concluir(p); }
    void MarcarIncerta(const TPedidoAdministracaoSiTef& p, const QString& d) override { D->MarcarIncerta(p, d); }

protected:
    std::shared_ptr<IRegistroAdministracaoSiTef> D;
};

class FixtureAdministracao : public FixtureSiTef {
protected:
    void SetUp() override {
        FixtureSiTef::SetUp();
        Diario = std::make_shared<TRegistroAdministracaoSiTefFireDAC>(FLoja.Conexao);
        Vias = std::make_shared<TImpressaoAdministrativaSiTefFireDAC>(FLoja.Conexao);
    }

    // An operation journaled to its conclusion with the answer.
    TAdministracaoSiTef Concluida(const TRespostaAdministracaoSiTef& r = RespostaAdministrativa(false)) {
        const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
        (void)Diario->Solicitar(p);
        (void)Diario->Iniciar(p);
        (void)Diario->GravarResposta(p, r);
        if (r.ExigeConfirmacao) {
            Diario->IniciarConfirmacao(p);
            (void)Diario->RegistrarConfirmacaoEnviada(p);
        }
        return Diario->Concluir(p);
    }

    TPedidoImpressaoAdministrativa PedidoVia(const QString& id, int via, bool reimpressao = false) {
        return {
            id,         Kestro::NovoIdentificador(), Config.CNPJ, Config.Assinatura(), Vendas::Teste::Terminal, via, 7,
            reimpressao};
    }

    std::shared_ptr<TRegistroAdministracaoSiTefFireDAC> Diario;
    std::shared_ptr<TImpressaoAdministrativaSiTefFireDAC> Vias;
};

} // namespace Kestro::PDV::TEF::Teste
