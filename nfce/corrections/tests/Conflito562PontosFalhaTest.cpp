// The supervisor's link of a sale rejected 562 to the key the authority
// authorised, killed at every crash point of its query and link in turn:
// once the dead run's query reservation ran out, the same confirmation at
// the maintenance screen ends it; the sale ends linked to the authorised
// key with the authority's protocol, and nothing was sent again.
#include <gtest/gtest.h>

#include "nfce/corrections/tests/FixtureConflito562.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoConflito562 : public Kestro::Teste::TMundoVendaSefaz<FixtureConflito562> {
public:
    TMundoConflito562() {
        PrepararConflito();
        GravarArquivo(FXMLAutorizado);
    }
    explicit TMundoConflito562(const QJsonObject& d) : TMundoVendaSefaz(d) {
        FComponente.Configuracoes().Arquivos().PathNFe = Tomada("pasta_nfe");
        FVenda = Tomada("venda");
        FDocumento = Tomada("documento");
        FAutorizada = Tomada("autorizada");
        FRejeitada = Tomada("rejeitada");
        FProtocolo = Tomada("protocolo");
    }
    void DescreverMundo(QJsonObject& d) override {
        d.insert(QStringLiteral("pasta_nfe"), FComponente.Configuracoes().Arquivos().PathNFe);
        d.insert(QStringLiteral("venda"), FVenda);
        d.insert(QStringLiteral("documento"), FDocumento);
        d.insert(QStringLiteral("autorizada"), FAutorizada);
        d.insert(QStringLiteral("rejeitada"), FRejeitada);
        d.insert(QStringLiteral("protocolo"), FProtocolo);
    }
    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarAjudante(QStringLiteral("kestro_nfce_conflito562_interrompido"),
                                {Base(), FComponente.Configuracoes().Arquivos().PathNFe, FVenda}, ponto);
    }
    // The maintenance screen opened again: the dead run's query reservation waited out.
    void Reiniciar() override { EnvelhecerConsultas(); }
    QString Rodada() override {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(Doc("ESTADO"), Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto())
            .arg(Contar("TB_PDV_VINCULO_562"))
            .arg(Contar("TB_PDV_FISC_CONS_562"));
    }
    // The maintenance screen's row.
    QString Estado() override {
        if (Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto() == u"CONCLUIDA") return {};
        return QStringLiteral("correcao.conflito_562");
    }
    QStringList Invariantes() override {
        QStringList f;
        if (const int n = Contar("TB_PDV_VINCULO_562"); n > 1) f << QStringLiteral("%1 vinculos 562").arg(n);
        if (const int n = FSefaz->RequisicoesAutorizacao(FRejeitada); n > 0)
            f << QStringLiteral("a venda em conflito foi enviada de novo (%1 vezes)").arg(n);
        return f;
    }
    // Against the authority's record: a linked sale carries the authorised key and its protocol.
    QStringList FinsErrados() override {
        if (Doc("ESTADO") != u"AUTORIZADO") return {};
        if (Doc("CHAVE") != FAutorizada || Doc("PROTOCOLO") != FProtocolo)
            return {QStringLiteral("venda vinculada a %1 (%2), a SEFAZ autorizou %3 (%4)")
                        .arg(Doc("CHAVE"), Doc("PROTOCOLO"), FAutorizada, FProtocolo)};
        return {};
    }
    // "Confirmar vinculo" at the maintenance screen, by the supervisor.
    void ConfirmarDeNovo() {
        if (const QString recusa = Confirmar(); !recusa.isEmpty()) throw Kestro::Exception(recusa);
    }
    QStringList ConferirVinculo() {
        if (Doc("ESTADO") != u"AUTORIZADO" || Doc("CHAVE") != FAutorizada)
            return {QStringLiteral("a venda nao ficou vinculada a chave autorizada")};
        return {};
    }
};

} // namespace

TEST(EstradaPontosFalha, Conflito562) {
    const std::vector<TSaidaEstado<TMundoConflito562>> saidas{
        {QStringLiteral("correcao.conflito_562"),
         QStringLiteral("Manutencao NFC-e: Confirmar vinculo da chave autorizada (supervisor)"),
         QStringLiteral("senha do supervisor; o XML autorizado conferido"),
         [](TMundoConflito562& m) { m.ConfirmarDeNovo(); }, QStringLiteral("a venda vinculada a chave autorizada"),
         [](TMundoConflito562& m) { return m.ConferirVinculo(); }},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoConflito562>(
        QStringLiteral("correcao.conflito_562"), [] { return std::make_unique<TMundoConflito562>(); }, saidas, false,
        [](const QJsonObject& d) { return std::make_unique<TMundoConflito562>(d); }));
}

} // namespace Kestro::PDV::Fiscal::Teste
