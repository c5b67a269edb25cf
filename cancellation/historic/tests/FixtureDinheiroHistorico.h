#pragma once
// A historic order with its money still to go back: a legacy NFC-e of 150,00
// paid 100,00 in cash (payment form 1) and 50,00 on an integrated card
// (payment form 2, one SiTef transaction in TB_CUPOM_CARTAO), authorised by
// the SEFAZ simulator and cancelled there by the real run; and the SiTef
// administrative reversals as the administrative journal stores them, with
// their hashes, so a test can vary what the reversal's answer says.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/tests/FixtureHistorico.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Cancelamento::Teste {

inline const QString RotaSiTefTeste = QStringLiteral("127.0.0.1;00000000;SE000001");
inline const QString EmissaoCartaoTeste = QStringLiteral("2026-01-10 10:00:30.125");

struct TCartaoHistoricoTeste {
    QString NSU = QStringLiteral("000777");
    QString Tipo = QStringLiteral("C");
    QString Valor = QStringLiteral("50.00");
};

struct TCupomDinheiroTeste {
    TCupomHistorico Cupom;
    QString Pedido;
};

class FixtureDinheiroHistorico : public FixtureHistorico {
protected:
    void SetUp() override {
        FixtureHistorico::SetUp();
        FPagamentos = std::make_shared<TLeitorPagamentosHistoricosKac>();
        FDevolucoes = std::make_shared<TDevolucoesHistoricasFireDAC>(FConexao, FLeitorDocumento, FLeitorConsulta,
                                                                     FValidador, FLeitorRetorno, FPagamentos);
        FConclusoes = std::make_shared<TConclusoesHistoricasFireDAC>(FConexao, FLeitorDocumento, FLeitorConsulta,
                                                                     FValidador, FLeitorRetorno, FPagamentos);
        FDados->Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values "
                                   "(2, 'CARTAO DE CREDITO TEF', 3) matching (ID_FINALIZADORA)"));
    }

    // The coupon of 100,00 cash + 50,00 on payment form 2 with these card
    // transactions; `antes` runs on the legacy rows before the order is requested.
    TCupomDinheiroTeste CupomMisto(const QList<TCartaoHistoricoTeste>& cartoes = {TCartaoHistoricoTeste{}},
                                   const std::function<void(const TCupomHistorico&)>& antes = {}) {
        TOpcoesCupomHistorico o;
        o.Nota.Preco = QStringLiteral("150.00");
        o.Nota.ValorICMS = QStringLiteral("27.00");
        o.Nota.AjustarXml = [](QByteArray& xml) {
            const QString pag = QStringLiteral("<detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><detPag><tPag>03"
                                               "</tPag><vPag>50.00</vPag><card><tpIntegra>1</tpIntegra></card>"
                                               "</detPag>");
            xml =
                QString::fromUtf8(xml).replace(QRegularExpression(QStringLiteral("<detPag>.*</detPag>")), pag).toUtf8();
        };
        TCupomDinheiroTeste r;
        r.Cupom = Cupom(o);
        FDados->Sql(QStringLiteral("update TB_CUPOM_FINALIZADORA F set VL_PAGO = 100, VL_LIQUIDO = 100 where exists "
                                   "(select 1 from TB_CUPOM C where C.ECF = F.ECF and C.DT_EMISSAO = F.DT_EMISSAO and "
                                   "C.DFE_CHAVE = :K)"),
                    {{"K", r.Cupom.Chave}});
        FDados->Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, "
                                   "VL_TROCO, VL_LIQUIDO) select ECF, DT_EMISSAO, 2, :V, 0, :V from TB_CUPOM where ECF "
                                   "= :T and DFE_CHAVE = :K"),
                    {{"T", r.Cupom.Terminal}, {"K", r.Cupom.Chave}, {"V", Currency::Parse(u"50")}});
        int segundo = 60 * FNumero; // one minute per coupon: a transaction's key is its terminal, NSU and time
        for (const TCartaoHistoricoTeste& c : cartoes)
            FDados->Sql(QStringLiteral("insert into TB_CUPOM_CARTAO (ECF, NSU_TRANSACAO, DT_TRANSACAO, TIPO, "
                                       "CONFIRMADA, REDE, ADMINISTRADORA, AUTORIZACAO, CUPOM_VINCULADO, VL_PAGO) "
                                       "values (:T, :N, dateadd(:S second to cast(:D as timestamp)), :TP, 'S', "
                                       "'CIELO', 'VISA', 'A1', :C, cast(:V as numeric(18,2)))"),
                        {{"T", r.Cupom.Terminal},
                         {"N", c.NSU},
                         {"S", segundo++},
                         {"D", EmissaoCartaoTeste},
                         {"TP", c.Tipo},
                         {"C", r.Cupom.COO},
                         {"V", c.Valor}});
        if (antes) antes(r.Cupom);
        r.Pedido = Pedido(r.Cupom);
        return r;
    }
    // The order's run to the registered cancellation.
    void CancelarNaSefaz(const QString& pedido) {
        const TResultadoCancelamentoHistorico r = Processar(pedido);
        ASSERT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
    }

    // The answer of a reversal of the card `nsu` of 50,00 on CIELO (credit,
    // function 210, version 2), with `ajuste` applied (a null value removes
    // the member).
    static QJsonObject ConteudoEstorno(const QString& id, const QString& nsu = QStringLiteral("000777"),
                                       const QString& valor = QStringLiteral("50.00")) {
        return QJsonObject{{"origem", "KAC_SITEF_ADMIN"},
                           {"versao", "2"},
                           {"pedido", id},
                           {"cnpj", CNPJFiscalTeste},
                           {"terminal", QString::number(TerminalFiscalTeste)},
                           {"operador", QString::number(OperadorFiscalTeste)},
                           {"rota", RotaSiTefTeste},
                           {"documento", "555"},
                           {"nsu", "9" + nsu},
                           {"rede", "CIELO"},
                           {"sucesso", true},
                           {"aprovada", true},
                           {"cnf_enviado", false},
                           {"confirmar", false},
                           {"nsu_cancelado", nsu},
                           {"data_cancelada", "20260110"},
                           {"funcao", "210"},
                           {"credito", true},
                           {"debito", false},
                           {"valor_total", valor},
                           {"valor_original", valor},
                           {"saque", "0.00"},
                           {"desconto", "0.00"},
                           {"taxa_servico", "0.00"},
                           {"data_documento", "20260320101500"},
                           {"ambiente_sitef", "HOMOLOGACAO"},
                           {"servidor_sitef", "127.0.0.1"},
                           {"loja_sitef", "00000000"},
                           {"terminal_sitef", "SE000001"}};
    }
    static TEF::TAdministracaoSiTef Administracao(const QJsonObject& ajuste = {},
                                                  const QString& nsu = QStringLiteral("000777"),
                                                  const QString& valor = QStringLiteral("50.00")) {
        TEF::TAdministracaoSiTef a;
        a.Pedido.ID = NovaIdentidade();
        a.Pedido.CNPJ = CNPJFiscalTeste;
        a.Pedido.Rota = RotaSiTefTeste;
        a.Pedido.Terminal = TerminalFiscalTeste;
        a.Pedido.Operador = OperadorFiscalTeste;
        a.Estado = TEF::asConcluida;
        QJsonObject conteudo = ConteudoEstorno(a.Pedido.ID, nsu, valor);
        for (auto it = ajuste.begin(); it != ajuste.end(); ++it)
            if (it.value().isNull())
                conteudo.remove(it.key());
            else
                conteudo.insert(it.key(), it.value());
        a.Resposta.Sucesso = true;
        a.Resposta.Rede = conteudo.value(u"rede").toString();
        a.Resposta.NSU = conteudo.value(u"nsu").toString();
        a.Resposta.Documento = conteudo.value(u"documento").toString();
        a.Resposta.Conteudo = QString::fromUtf8(QJsonDocument(conteudo).toJson(QJsonDocument::Compact));
        a.Resposta.ViaCliente = QStringLiteral("CANCELAMENTO CIELO\nVIA CLIENTE");
        a.Resposta.ViaLoja = QStringLiteral("CANCELAMENTO CIELO\nVIA LOJA");
        return a;
    }
    // The operation written to the journal as the administrative registry writes it.
    QString GravarAdministracao(const TEF::TAdministracaoSiTef& a) {
        const QString comando = TEF::HashComandoAdministracaoSiTef(a.Pedido);
        const QString resposta = TEF::HashRespostaAdministracaoSiTef(comando, a.Resposta);
        FDados->Sql(QStringLiteral("insert into TB_PDV_TEF_ADMIN (ID, CNPJ, TERMINAL, OPERADOR, ROTA, COMANDO_HASH, "
                                   "ESTADO, SUCESSO, CONFIRMAR, REDE, NSU, DOCUMENTO, CONTEUDO, RESPOSTA_HASH, "
                                   "CONCLUIDA_EM) values (:I, :C, :T, :O, :R, :CH, 'CONCLUIDA', 'S', 'N', :RE, :N, "
                                   ":D, :X, :RH, current_timestamp)"),
                    {{"I", a.Pedido.ID},
                     {"C", a.Pedido.CNPJ},
                     {"T", a.Pedido.Terminal},
                     {"O", a.Pedido.Operador},
                     {"R", a.Pedido.Rota},
                     {"CH", comando},
                     {"RE", a.Resposta.Rede},
                     {"N", a.Resposta.NSU},
                     {"D", a.Resposta.Documento},
                     {"X", a.Resposta.Conteudo},
                     {"RH", resposta}});
        int via = 0;
        for (const QString& texto : {a.Resposta.ViaCliente, a.Resposta.ViaLoja})
            FDados->Sql(
                QStringLiteral("insert into TB_PDV_TEF_ADM_IMP (ID_ADMIN, VIA, RESPOSTA_HASH, TEXTO, TEXTO_HASH) "
                               "values (:I, :V, :R, :X, :H)"),
                {{"I", a.Pedido.ID}, {"V", ++via}, {"R", resposta}, {"X", texto}, {"H", Sha256Hex(texto).toLower()}});
        return a.Pedido.ID;
    }
    // The card reversal reconciled to payment form 2.
    TConciliacaoTEFHistorica Conciliar(const QString& pedido, const QString& nsu = QStringLiteral("000777"),
                                       const QString& valor = QStringLiteral("50.00")) {
        const QString adm = GravarAdministracao(Administracao({}, nsu, valor));
        return FDevolucoes->Bancos().Conciliar(pedido, nsu, adm, RotaSiTefTeste, 2, OperadorFiscalTeste);
    }
    // The cash handed back and proven.
    void DevolverDinheiro(const QString& pedido) {
        const QString id = NovaIdentidade();
        (void)FDevolucoes->Solicitar(id, pedido, 1, dhDinheiro, OperadorFiscalTeste);
        (void)FDevolucoes->Confirmar(id, QStringLiteral("Recibo 4411 assinado pelo cliente"), OperadorFiscalTeste);
    }

    std::shared_ptr<TLeitorPagamentosHistoricosKac> FPagamentos;
    std::shared_ptr<TDevolucoesHistoricasFireDAC> FDevolucoes;
    std::shared_ptr<TConclusoesHistoricasFireDAC> FConclusoes;
};

} // namespace Kestro::PDV::Cancelamento::Teste
