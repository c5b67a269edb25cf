#include "cash/tests/CaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {

using namespace BancoDados;

void FixtureCaixa::SetUp() {
    FBanco = Kestro::Teste::TBancoTeste::Novo(ModeloEsquemaCaixa());
    FLeitura = std::make_unique<TConexao>(FBanco.Conectar());
    const TOpcoesTerminalCaixa opcoes = Opcoes();
    FTerminal = PrepararTerminalCaixa(FBanco.Parametros(), opcoes);
    FAgora = opcoes.Abertura.addSecs(2 * 3600).addMSecs(250);
}

std::shared_ptr<TConexao> FixtureCaixa::NovaConexao() const {
    auto c = std::make_shared<TConexao>(FBanco.Parametros());
    c->Abrir();
    return c;
}

std::shared_ptr<TArmazenamentoCaixaFireDAC> FixtureCaixa::NovoArmazenamento() const {
    return std::make_shared<TArmazenamentoCaixaFireDAC>(NovaConexao(), [this] { return FAgora; });
}

void FixtureCaixa::Sql(const QString& sql, TListaParametros parametros) const {
    TTransacao tx = FLeitura->IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

TValor FixtureCaixa::Valor(const QString& sql, TListaParametros parametros) const {
    TTransacao tx = FLeitura->IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql, parametros);
}

int FixtureCaixa::Contar(const QString& tabela, const QString& filtro, TListaParametros parametros) const {
    return Valor(QStringLiteral("select count(*) from ") + tabela +
                     (filtro.isEmpty() ? QString() : QStringLiteral(" where ") + filtro),
                 parametros)
        .ComoInteiro();
}

TPedidoOperacaoCaixa FixtureCaixa::Pedido(TTipoOperacaoCaixa tipo, const QString& id, const QString& chave) const {
    TPedidoOperacaoCaixa p;
    p.ID = id;
    p.Chave = chave;
    p.Tipo = tipo;
    p.Terminal = FTerminal.Terminal;
    p.Operador = FTerminal.Operador;
    p.Turno = FTerminal.Turno;
    return p;
}

TBancadaImpressora::TBancadaImpressora() : Impressora(std::make_shared<Impressao::TKacPosPrinter>()) {
    Impressora->SetModelo(Impressao::ppEscPosEpson);
    Impressora->SetPorta(Periferico.Porta());
    Impressora->ControlePorta = true;
    Impressora->LinhasEntreCupons = 0;
    auto agora = std::make_shared<qint64>(0);
    Impressora->Relogio.Esperar = [agora](int ms) { *agora += ms; };
    Impressora->Relogio.AgoraMs = [agora] { return *agora; };
}

QByteArray TBancadaImpressora::Recebido() {
    Periferico.AguardarSilencio();
    return Periferico.Recebido();
}

QByteArray InicioEpson() { return Impressao::Teste::Hex("1B 32 1B 74 02"); }

QByteArray ViaEpson(const QByteArray& texto) {
    QByteArray t = texto;
    t.replace("\r\n", "\n");
    return InicioEpson() + t + "\n" + InicioEpson() + Impressao::Teste::Hex("1D 56 00");
}

} // namespace Kestro::PDV::Caixa::Teste
